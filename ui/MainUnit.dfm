object MainForm: TMainForm
  Left = 192
  Top = 107
  BorderStyle = bsNone
  Caption = 'UlmekRuler'
  ClientHeight = 64
  ClientWidth = 534
  Color = clBtnFace
  TransparentColor = True
  TransparentColorValue = clFuchsia
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  FormStyle = fsStayOnTop
  OnKeyDown = FormKeyDown
  Position = poDesktopCenter
  AlphaBlend = True
  AlphaBlendValue = 0
  object Ruler: TImage
    Left = 0
    Top = 0
    Width = 534
    Height = 64
    Cursor = crSizeAll
    Picture.Data = {file 'assets/ruler.bmp'}
    OnMouseDown = RulerMouseDown
  end
  object Tick: TImage
    Left = 66
    Top = 48
    Width = 16
    Height = 16
    Cursor = crArrow
    Picture.Data = {file 'assets/tick.bmp'}
  end
  object labelMeasured: TLabel
    Left = 225
    Top = 7
    Width = 75
    Height = 23
    Cursor = crSizeAll
    Alignment = taCenter
    AutoSize = False
    Caption = '50 px'
    Font.Charset = ANSI_CHARSET
    Font.Color = clWhite
    Font.Height = -19
    Font.Name = 'Tahoma'
    Font.Style = [fsBold]
    ParentShowHint = False
    ShowHint = True
    Transparent = True
    OnMouseDown = RulerMouseDown
  end
  object labelInfo: TLabel
    Left = 8
    Top = 6
    Width = 129
    Height = 28
    Cursor = crHandPoint
    Hint = 'Show Info Box'
    AutoSize = False
    ParentShowHint = False
    ShowHint = True
    Transparent = True
    OnClick = labelInfoClick
  end
  object labelClose: TLabel
    Left = 506
    Top = 3
    Width = 22
    Height = 13
    Cursor = crHandPoint
    Hint = 'Close UlmekRuler'
    Caption = 'Exit'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWhite
    Font.Height = -11
    Font.Name = 'MS Sans Serif'
    Font.Style = [fsBold]
    ParentShowHint = False
    ShowHint = True
    Transparent = True
    OnClick = labelCloseClick
  end
  object labelLeft: TLabel
    Left = 206
    Top = 7
    Width = 16
    Height = 23
    Cursor = crHandPoint
    Hint = 'Move tick left (Ctrl + Left)'
    Alignment = taCenter
    Caption = '<'
    Font.Charset = ANSI_CHARSET
    Font.Color = clWhite
    Font.Height = -19
    Font.Name = 'Tahoma'
    Font.Style = [fsBold]
    ParentShowHint = False
    ShowHint = True
    Transparent = True
    OnMouseDown = labelLeftMouseDown
  end
  object labelFastLeft: TLabel
    Left = 158
    Top = 7
    Width = 32
    Height = 23
    Cursor = crHandPoint
    Hint = 'Move tick left by 10px (Shift + Ctrl + Left)'
    Alignment = taCenter
    Caption = '<<'
    Font.Charset = ANSI_CHARSET
    Font.Color = clWhite
    Font.Height = -19
    Font.Name = 'Tahoma'
    Font.Style = [fsBold]
    ParentShowHint = False
    ShowHint = True
    Transparent = True
    OnMouseDown = labelFastLeftMouseDown
  end
  object labelFastRight: TLabel
    Left = 338
    Top = 7
    Width = 32
    Height = 23
    Cursor = crHandPoint
    Hint = 'Move tick right by 10px (Shift + Ctrl + Right)'
    Alignment = taCenter
    Caption = '>>'
    Font.Charset = ANSI_CHARSET
    Font.Color = clWhite
    Font.Height = -19
    Font.Name = 'Tahoma'
    Font.Style = [fsBold]
    ParentShowHint = False
    ShowHint = True
    Transparent = True
    OnMouseDown = labelFastRightMouseDown
  end
  object labelRight: TLabel
    Left = 306
    Top = 7
    Width = 16
    Height = 23
    Cursor = crHandPoint
    Hint = 'Move tick right (Ctrl + Right)'
    Alignment = taCenter
    Caption = '>'
    Font.Charset = ANSI_CHARSET
    Font.Color = clWhite
    Font.Height = -19
    Font.Name = 'Tahoma'
    Font.Style = [fsBold]
    ParentShowHint = False
    ShowHint = True
    Transparent = True
    OnMouseDown = labelRightMouseDown
  end
  object XPManifest1: TXPManifest
  end
  object FadeTimer: TTimer
    Interval = 10
    OnTimer = FadeTimerTimer
  end
end
