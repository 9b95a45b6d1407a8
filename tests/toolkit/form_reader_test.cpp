// The window description: its syntax, and what loading a form refuses.
#include "toolkit/Application.h"
#include "toolkit/FormReader.h"
#include "toolkit/headless/HeadlessPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tk;

namespace {

TEST(ParseDescriptionTest, ReadsEveryKindOfValueAndNestedObjects) {
    const ObjectDescription root = ParseDescription(R"(object Box: TBox
  Left = -12
  Caption = 'It''s'#10'two'
  Style = [fsBold, fsItalic]
  Empty = []
  Data = {
    0aFF 10}
  Kind = bsNone
  object Inner: TLabel
    Width = 3
  end
end
)");
    EXPECT_EQ(root.name, "Box");
    EXPECT_EQ(root.className, "TBox");
    ASSERT_EQ(root.properties.size(), 6u);
    EXPECT_EQ(root.properties[0].second.integer, -12);
    EXPECT_EQ(root.properties[1].second.text, "It's\ntwo");
    EXPECT_EQ(root.properties[2].second.members, (std::vector<std::string>{"fsBold", "fsItalic"}));
    EXPECT_TRUE(root.properties[3].second.members.empty());
    EXPECT_EQ(root.properties[4].second.binary, (std::vector<std::uint8_t>{0x0A, 0xFF, 0x10}));
    EXPECT_EQ(root.properties[5].second.kind, PropertyValue::Kind::Identifier);
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0].name, "Inner");
    EXPECT_EQ(root.children[0].line, 9);
}

TEST(ParseDescriptionTest, ReadsBinaryDigitsInPairsAndAcrossSpaceAndLines) {
    // The digits of one byte can stand apart; the lines still count, so the
    // object after the data is on the line it is written on.
    const std::pair<std::string, std::vector<std::uint8_t>> cases[] = {
        {"{}", {}},
        {"{00fF7a}", {0x00, 0xFF, 0x7A}},
        {"{ 1 2\r\n3\t4 }", {0x12, 0x34}},
        {"{A\nB\nC\nD}", {0xAB, 0xCD}},
        {"{9\n\n\n8 76 }", {0x98, 0x76}},
    };
    for (const auto& [data, bytes] : cases) {
        const ObjectDescription root =
            ParseDescription("object A: T\n  Data = " + data + "\n  object B: T\n  end\nend\n");
        ASSERT_EQ(root.properties.size(), 1u) << data;
        EXPECT_EQ(root.properties[0].second.binary, bytes) << data;
        ASSERT_EQ(root.children.size(), 1u) << data;
        const int lines = static_cast<int>(std::count(data.begin(), data.end(), '\n'));
        EXPECT_EQ(root.children[0].line, 3 + lines) << data;
    }
}

TEST(ParseDescriptionTest, RefusesMalformedTextWithTheLineAtFault) {
    const std::string deep = [] {
        std::string text;
        for (int i = 0; i < 40; ++i)
            text += "object A: T\n";
        for (int i = 0; i < 40; ++i)
            text += "end\n";
        return text;
    }();
    const std::pair<std::string, std::string> cases[] = {
        {"", "Line 1"},
        {"object A: T\n  Left = 1\n", "'end' expected"},
        {"object A: T\n  Caption = 'open\nend\n", "Unterminated string"},
        {"object A: T\n  Data = {ABC}\nend\n", "Odd number of hex digits"},
        {"object A: T\n  Data = {XY}\nend\n", "Invalid binary value"},
        {"object A: T\n  Data = {0A\n B0 1G}\nend\n", "Line 3: Invalid binary value"},
        {"object A: T\n  Data = {0A1\n}\nend\n", "Odd number of hex digits"},
        {"object A: T\n  Data = {0A1", "'}' expected"},
        {"object A: T\n  Left = 99999999999999999999\nend\n", "Invalid integer"},
        {"object A: T\n  Caption = #300\nend\n", "Invalid character code"},
        {"object A: T\n  Left 1\nend\n", "Line 2: Expected '='"},
        {"object A: T\nend\nobject B: T\nend\n", "Text after the final 'end'"},
        {deep, "nested too deeply"},
    };
    for (const auto& [text, why] : cases) {
        try {
            ParseDescription(text);
            ADD_FAILURE() << "accepted: " << text.substr(0, 40);
        } catch (const EReadError& error) {
            EXPECT_NE(std::string(error.what()).find(why), std::string::npos)
                << error.what() << " / wanted " << why;
        }
    }
}

// A small form class of the tests' own, described by each case's text.
class TProbeForm : public TForm {
  public:
    TLabel* label = nullptr;
    TImage* image = nullptr;
    int clicks = 0;
    void LabelClick(TObject*) { ++clicks; }
    void FormKey(TObject*, Word&, TShiftState) {}
};

PublishedClass<TProbeForm> ProbeClass(std::string_view description) {
    using F = TProbeForm;
    return PublishedClass<F>(
        "TProbeForm", description,
        {PublishedField("label", &F::label), PublishedField("image", &F::image)},
        {PublishedMethod("LabelClick", &F::LabelClick), PublishedMethod("FormKey", &F::FormKey)});
}

class LoadFormTest : public ::testing::Test {
  protected:
    LoadFormTest() : app(std::make_unique<headless::HeadlessPlatform>(desktop)) {}
    headless::Desktop desktop;
    TApplication app;
};

const char kHeader[] = "object Probe: TProbeForm\n  ClientWidth = 20\n  ClientHeight = 10\n";

TEST_F(LoadFormTest, BindsFieldsAndHandlersByName) {
    const std::string text = std::string(kHeader) + "  OnKeyDown = FormKey\n"
                                                    "  object label: TLabel\n    Caption = 'hi'\n"
                                                    "    OnClick = LabelClick\n  end\nend\n";
    const auto probeClass = ProbeClass(text);
    TProbeForm form;
    LoadForm(form, probeClass);
    ASSERT_NE(form.label, nullptr);
    EXPECT_EQ(form.label->Caption(), "hi");
    EXPECT_TRUE(form.OnKeyDown);
    form.label->OnClick(form.label);
    EXPECT_EQ(form.clicks, 1);
}

TEST_F(LoadFormTest, RefusesWhatCannotBeBuilt) {
    const std::pair<std::string, std::string> cases[] = {
        {"  OnKeyDown = NoSuchHandler\n", "Method 'NoSuchHandler' not found"},
        {"  OnKeyDown = LabelClick\n", "incompatible parameter list"},
        {"  Sparkle = True\n", "Error reading Probe.Sparkle: Property does not exist"},
        {"  FormStyle = fsMDIChild\n", "Invalid property value"},
        {"  AlphaBlendValue = 256\n", "Invalid property value"},
        {"  object image: TImage\n    Picture.Data = {0754426974}\n  end\n",
         "Error reading image.Picture.Data"},
        {"  object label: TImage\n  end\n", "Field label of class TImage not found"},
        {"  object other: TLabel\n  end\n", "Field other of class TLabel not found"},
        {"  object label: TButton\n  end\n", "Class TButton not found"},
        {"  object label: TLabel\n    Transparent = False\n  end\n", "Invalid property value"},
        // Windows here are borderless; a description may not ask otherwise.
        {"  BorderStyle = bsSizeable\n", "Error reading Probe.BorderStyle: Invalid property value"},
        {"  ClientWidth = 0\n", "The window needs a size"},
        // Each class reads its own properties and its base's, none of another's.
        {"  object image: TImage\n    Caption = 'x'\n  end\n",
         "Error reading image.Caption: Property does not exist"},
        {"  object label: TLabel\n    Picture.Data = {00}\n  end\n",
         "Error reading label.Picture.Data: Property does not exist"},
        {"  object XPManifest1: TXPManifest\n    Left = 1\n  end\n",
         "Error reading XPManifest1.Left: Property does not exist"},
        {"  object timer: TTimer\n    Hint = 'x'\n  end\n",
         "Error reading timer.Hint: Property does not exist"},
    };
    for (const auto& [body, why] : cases) {
        const std::string text = std::string(kHeader) + body + "end\n";
        const auto probeClass = ProbeClass(text);
        TProbeForm form;
        try {
            LoadForm(form, probeClass);
            ADD_FAILURE() << "accepted: " << body;
        } catch (const EReadError& error) {
            EXPECT_NE(std::string(error.what()).find(why), std::string::npos)
                << error.what() << " / wanted " << why;
        }
    }
}

// The form's own font is its labels' until a label is given one of its own.
TEST_F(LoadFormTest, ALabelTakesTheFormsFontUnlessItHasItsOwn) {
    const std::string text = std::string(kHeader) +
                             "  BorderStyle = bsNone\n  Font.Name = 'Tahoma'\n  Font.Height = -12\n"
                             "  object label: TLabel\n    Caption = 'a'\n  end\n"
                             "  object image: TImage\n  end\nend\n";
    const auto probeClass = ProbeClass(text);
    TProbeForm form;
    LoadForm(form, probeClass);
    EXPECT_TRUE(form.label->ParentFont);
    EXPECT_EQ(form.label->Font, form.Font);
    EXPECT_EQ(form.Font.Name, "Tahoma");

    const std::string own = std::string(kHeader) +
                            "  Font.Name = 'Tahoma'\n"
                            "  object label: TLabel\n    Font.Style = [fsBold]\n"
                            "  end\nend\n";
    const auto ownClass = ProbeClass(own);
    TProbeForm other;
    LoadForm(other, ownClass);
    EXPECT_FALSE(other.label->ParentFont);
    EXPECT_TRUE(other.label->Font.Bold);
    EXPECT_EQ(other.label->Font.Name, TFont{}.Name);
}

TEST_F(LoadFormTest, RefusesADescriptionOfAnotherClass) {
    const auto probeClass = ProbeClass("object X: TOther\nend\n");
    TProbeForm form;
    EXPECT_THROW(LoadForm(form, probeClass), EReadError);
}

// Two centred labels on black: one takes its text's size, one keeps its own.
class TSizedForm : public TForm {
  public:
    TLabel* grown = nullptr;
    TLabel* fixed = nullptr;
};

constexpr char kSizedDescription[] = R"(object Sized: TSizedForm
  Left = 100
  Top = 50
  ClientWidth = 80
  ClientHeight = 20
  Color = clBlack
  object grown: TLabel
    Width = 40
    Height = 9
    Alignment = taCenter
    Caption = 'ab'
    Font.Color = clWhite
    Font.Height = -10
  end
  object fixed: TLabel
    Left = 40
    Width = 40
    Height = 9
    AutoSize = False
    Alignment = taCenter
    Caption = 'ab'
    Font.Color = clWhite
    Font.Height = -10
  end
end
)";

} // namespace

template <> const FormClass& tk::FormClassOf<TSizedForm>() {
    using F = TSizedForm;
    static const PublishedClass<F> sized(
        "TSizedForm", kSizedDescription,
        {PublishedField("grown", &F::grown), PublishedField("fixed", &F::fixed)}, {});
    return sized;
}

namespace {

// Measuring text needs the system's face, which is slow to load the first
// time: an auto-size label keeps its described size through loading and
// showing, and takes its text's size when the window is first painted,
// before it paints itself there.
TEST_F(LoadFormTest, AnAutoSizeLabelTakesItsTextsSizeAtTheFirstPaintBeforeDrawing) {
    TSizedForm* form = nullptr;
    app.CreateForm(form);
    ASSERT_NE(form, nullptr);
    const TSize cell = headless::StandInCell(form->grown->Font);
    EXPECT_EQ(form->grown->BoundsRect(), (TRect{0, 0, 40, 9}));
    form->Show();
    EXPECT_EQ(form->grown->BoundsRect(), (TRect{0, 0, 40, 9}));

    const TPoint origin{desktop.MainWindow()->rect.left, desktop.MainWindow()->rect.top};
    const auto pixel = [&](int x, int y) {
        return desktop.ScreenPixel({origin.x + x, origin.y + y});
    };
    // A glyph's stand-in starts one pixel into its cell, a fifth of the
    // cell's height down.
    const int y = cell.cy / 5 + 1;
    const int grownText = 0;                           // its own width: no margin
    const int fixedText = 40 + (40 - 2 * cell.cx) / 2; // centred in its 40 pixels
    const int unsizedText = (40 - 2 * cell.cx) / 2;    // where 'ab' would be if unsized
    EXPECT_EQ(pixel(grownText + 1, y), clWhite);
    EXPECT_EQ(pixel(unsizedText + 1, y), clBlack);
    EXPECT_EQ(pixel(fixedText + 1, y), clWhite);
    EXPECT_EQ(pixel(40 + 1, y), clBlack);
    EXPECT_EQ(form->grown->BoundsRect(), (TRect{0, 0, 2 * cell.cx, cell.cy}));
    EXPECT_EQ(form->fixed->BoundsRect(), (TRect{40, 0, 40, 9}));

    // Painted again, it keeps the size it was given since.
    form->grown->SetBounds({0, 0, 30, 9});
    desktop.ScreenPixel(origin);
    EXPECT_EQ(form->grown->BoundsRect(), (TRect{0, 0, 30, 9}));
}

// The faces change after the first paint (X11: fontconfig, loaded, matches
// other faces than those kept from the last start): the auto-size label
// takes its new text size, and the fixed one, whose bounds do not change,
// is drawn again centred at the new width too.
TEST_F(LoadFormTest, ChangedFacesSizeAndDrawTheTextAgain) {
    TSizedForm* form = nullptr;
    app.CreateForm(form);
    form->Show();
    const TPoint origin{desktop.MainWindow()->rect.left, desktop.MainWindow()->rect.top};
    const TSize cell = headless::StandInCell(form->fixed->Font);
    const int y = cell.cy / 5 + 1;
    const int before = 40 + (40 - 2 * cell.cx) / 2, after = 40 + (40 - 2 * (cell.cx + 4)) / 2;
    ASSERT_EQ(desktop.ScreenPixel({origin.x + before + 1, y + origin.y}), clWhite);
    ASSERT_EQ(desktop.ScreenPixel({origin.x + after + 1, y + origin.y}), clBlack);

    desktop.ChangeFaces(4);
    EXPECT_EQ(form->grown->BoundsRect(), (TRect{0, 0, 2 * (cell.cx + 4), cell.cy}));
    EXPECT_EQ(desktop.ScreenPixel({origin.x + after + 1, y + origin.y}), clWhite);
    EXPECT_EQ(form->fixed->BoundsRect(), (TRect{40, 0, 40, 9}));
}

} // namespace
