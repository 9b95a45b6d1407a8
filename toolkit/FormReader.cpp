/*
 * Builds a form and its components from a text description. LoadForm first parses the whole text
 * into a tree of ObjectDescription, then walks it: ReadProperties finds each property in the
 * tables of PropertyTables, whose entries take the value through a PropertyReader, and LoadChild
 * creates the components and ties them to the form's fields. Loaded is called last, when every
 * property is in place. Text that does not parse and names that are not known end the load with an
 * EReadError, which can leave the form partly filled, so the caller should discard it.
 */
#include "FormReader.h"

#include "Streams.h"

#include <array>
#include <cctype>
#include <charconv>
#include <memory>
#include <span>

namespace tk {
namespace {

// Deeper nesting than any real form needs means a broken or hostile text.
constexpr int kMaxDepth = 16;
// In pixels, either sign: far past any font on any screen.
constexpr int kMaxFontHeight = 4096;

// A recursive descent parser for one text, used once. It only views the text, which must outlive
// it. Whatever moves pos_ over a newline must also raise line_, or later errors name the wrong
// line.
class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    ObjectDescription ParseRoot() {
        ObjectDescription root = ParseObject(0);
        SkipSpace();
        if (pos_ != text_.size()) Fail("Text after the final 'end'");
        return root;
    }

  private:
    // Names the line reading has reached, which can be past the mistake: a missing '=' is noticed
    // only after the space before the next word is skipped.
    [[noreturn]] void Fail(const std::string& why) const {
        throw EReadError("Line " + std::to_string(line_) + ": " + why);
    }

    // The space std::isspace knows in the C locale, without a call per character.
    static bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    void SkipSpace() {
        while (pos_ < text_.size() && IsSpace(text_[pos_])) {
            if (text_[pos_] == '\n') ++line_;
            ++pos_;
        }
    }

    bool AtEnd() const { return pos_ >= text_.size(); }
    // The '\0' at the end matches none of the characters callers test for, so they can look ahead
    // without a bounds check of their own.
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

    void Expect(char c) {
        SkipSpace();
        if (Peek() != c) Fail(std::string("Expected '") + c + "'");
        ++pos_;
    }

    // The cast matters: std::isalpha is undefined for a negative char, which a byte above 127 can
    // be.
    static bool IsIdentStart(char c) {
        return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
    }
    static bool IsIdentChar(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    }

    // With dotted set, a property name such as Font.Height comes back as one word, the form in
    // which the property tables list it.
    std::string Identifier(bool dotted = false) {
        SkipSpace();
        if (!IsIdentStart(Peek())) Fail("Identifier expected");
        const std::size_t start = pos_;
        while (!AtEnd() && (IsIdentChar(Peek()) || (dotted && Peek() == '.')))
            ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }

    // Reads from 'object' through its matching 'end', with properties and children in any order.
    // The root has depth 0, so depth 16 is still accepted and 17 is not, which bounds the
    // recursion.
    ObjectDescription ParseObject(int depth) {
        if (depth > kMaxDepth) Fail("Objects nested too deeply");
        ObjectDescription object;
        object.line = line_;
        if (Identifier() != "object") Fail("'object' expected");
        object.name = Identifier();
        Expect(':');
        object.className = Identifier();
        for (;;) {
            SkipSpace();
            if (AtEnd()) Fail("'end' expected");
            // Kept so that the word 'object' can be given back: ParseObject expects to read it
            // itself.
            const std::size_t mark = pos_;
            const int markLine = line_;
            const std::string word = Identifier(true);
            if (word == "end") return object;
            if (word == "object") {
                pos_ = mark, line_ = markLine;
                object.children.push_back(ParseObject(depth + 1));
                continue;
            }
            Expect('=');
            // Properties stay in the order of the text and a repeated name is not refused here,
            // since ReadProperties applies them one after another.
            object.properties.emplace_back(word, ParseValue());
        }
    }

    // The first character alone decides the kind of value. True, False, colour names and method
    // names all come out as identifiers, and their meaning is settled later by the property that
    // reads them.
    PropertyValue ParseValue() {
        SkipSpace();
        const char c = Peek();
        if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) return ParseInteger();
        if (c == '\'' || c == '#') return ParseString();
        if (c == '[') return ParseSet();
        if (c == '{') return ParseBinary();
        if (IsIdentStart(c)) {
            PropertyValue value;
            value.kind = PropertyValue::Kind::Identifier;
            value.text = Identifier();
            return value;
        }
        Fail("Invalid property value");
    }

    // std::from_chars accepts a minus sign but no plus sign or leading space, and reports a number
    // too large for the field as an error. It stops at the first character that is not a digit,
    // leaving the rest for the next token.
    PropertyValue ParseInteger() {
        PropertyValue value;
        value.kind = PropertyValue::Kind::Integer;
        const char* first = text_.data() + pos_;
        const char* last = text_.data() + text_.size();
        const auto [end, error] = std::from_chars(first, last, value.integer);
        if (error != std::errc() || end == first) Fail("Invalid integer");
        pos_ += static_cast<std::size_t>(end - first);
        return value;
    }

    // 'quoted' parts with '' for a quote, and #nn character codes, run together.
    PropertyValue ParseString() {
        // For example, 'It''s'#33 gives It's! because the doubled quote stands for one quote and
        // 33 is the code of '!'. No space is skipped between parts, so a space outside the quotes
        // ends the string.
        PropertyValue value;
        value.kind = PropertyValue::Kind::String;
        while (Peek() == '\'' || Peek() == '#') {
            if (Peek() == '#') {
                ++pos_;
                const PropertyValue code = ParseInteger();
                if (code.integer < 0 || code.integer > 255) Fail("Invalid character code");
                value.text.push_back(static_cast<char>(code.integer));
                continue;
            }
            ++pos_;
            for (;;) {
                // Refusing a newline also means line_ needs no update in here.
                if (AtEnd() || Peek() == '\n') Fail("Unterminated string");
                const char ch = text_[pos_++];
                if (ch != '\'') {
                    value.text.push_back(ch);
                } else if (Peek() == '\'') {
                    value.text.push_back('\'');
                    ++pos_;
                } else {
                    break;
                }
            }
        }
        return value;
    }

    PropertyValue ParseSet() {
        // An empty [] is allowed, but a comma must be followed by another name, so [a,] fails.
        PropertyValue value;
        value.kind = PropertyValue::Kind::Set;
        Expect('[');
        SkipSpace();
        if (Peek() == ']') return ++pos_, value;
        for (;;) {
            value.members.push_back(Identifier());
            SkipSpace();
            if (Peek() == ']') return ++pos_, value;
            Expect(',');
        }
    }

    // Each character's value as a hex digit, -1 for any other.
    static constexpr std::array<std::int8_t, 256> kHexDigits = [] {
        std::array<std::int8_t, 256> digits{};
        for (int c = 0; c < 256; ++c)
            digits[static_cast<std::size_t>(c)] =
                static_cast<std::int8_t>(c >= '0' && c <= '9'   ? c - '0'
                                         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                                : -1);
        return digits;
    }();

    // Without the cast a byte above 127 could index before the start of the table where char is
    // signed.
    static int HexDigit(char c) { return kHexDigits[static_cast<unsigned char>(c)]; }

    // The pictures make up most of a description, so this is one tight pass
    // into a buffer sized once: whole pairs of digits at a time, and one
    // character at a time only at a line's end and at what is not a digit.
    PropertyValue ParseBinary() {
        PropertyValue value;
        value.kind = PropertyValue::Kind::Binary;
        Expect('{');
        // Half the distance to the brace is the most bytes the digits can make, since spaces and
        // newlines only lower the count. A missing brace is left for the loop to report.
        const std::size_t close = text_.find('}', pos_);
        if (close != std::string_view::npos) value.binary.reserve((close - pos_) / 2);
        // The first digit of a pair still waiting for its second, or -1 when none is. While one
        // waits, the fast pass must not run, or it would pair the digits wrongly.
        int high = -1;
        for (;;) {
            if (high < 0) {
                // Stops one short of the end so that pos_ + 1 can be read. The size is at least 1,
                // as the opening brace has been consumed, so the subtraction cannot wrap.
                const std::size_t end = text_.size() - 1;
                while (pos_ < end) {
                    const int first = HexDigit(text_[pos_]), second = HexDigit(text_[pos_ + 1]);
                    // The combined value is negative as soon as either one is -1, so a single test
                    // covers both. The digits 4F pass and give 4 * 16 + 15 = 79.
                    if ((first | second) < 0) break;
                    value.binary.push_back(static_cast<std::uint8_t>(first * 16 + second));
                    pos_ += 2;
                }
            }
            if (AtEnd()) Fail("'}' expected");
            const char c = text_[pos_++];
            if (c == '}') break;
            // A waiting digit survives the space, so a pair split across two lines still makes one
            // byte.
            if (IsSpace(c)) {
                if (c == '\n') ++line_;
                continue;
            }
            const int digit = HexDigit(c);
            if (digit < 0) Fail("Invalid binary value");
            if (high < 0) {
                high = digit;
            } else {
                value.binary.push_back(static_cast<std::uint8_t>(high * 16 + digit));
                high = -1;
            }
        }
        // In {ABC} the pair AB makes a byte and C is left waiting when the brace arrives.
        if (high >= 0) Fail("Odd number of hex digits");
        return value;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

} // namespace

// Each class's properties: the name in the description and how its value
// goes into the component. A class reads its own and then its base's.
struct PropertyTables {
    template <class C> struct Property {
        std::string_view name;
        // A plain function pointer, which a lambda without captures converts to, so the tables can
        // be constexpr.
        void (*read)(C&, const PropertyReader&);
    };
    using Reader = bool (*)(TComponent&, std::string_view, const PropertyReader&);

    // False means only that this table lacks the name, which lets callers chain tables with ||. A
    // value that does not suit a property it does have throws instead, so the search never goes on
    // to another table.
    template <class C>
    static bool ReadIn(std::span<const Property<C>> table, C& into, std::string_view name,
                       const PropertyReader& reader) {
        for (const Property<C>& property : table)
            if (property.name == name) {
                property.read(into, reader);
                return true;
            }
        return false;
    }

    static constexpr Property<TFont> kFont[] = {
        {"Font.Name", [](TFont& f, const PropertyReader& r) { f.Name = r.String(); }},
        {"Font.Height",
         [](TFont& f, const PropertyReader& r) {
             f.Height = r.Integer();
             // No text is drawn that large; the backends negate the height
             // to get the em size, which INT_MIN would overflow.
             if (f.Height < -kMaxFontHeight || f.Height > kMaxFontHeight)
                 r.Fail("Invalid property value");
         }},
        {"Font.Color", [](TFont& f, const PropertyReader& r) { f.Color = r.Color(); }},
        {"Font.Charset",
         [](TFont& f, const PropertyReader& r) {
             f.Charset = r.Enum<TFontCharset>({{"ANSI_CHARSET", TFontCharset::Ansi},
                                               {"DEFAULT_CHARSET", TFontCharset::Default}});
         }},
        {"Font.Style",
         [](TFont& f, const PropertyReader& r) {
             // Cleared first so that an empty set turns bold off.
             f.Bold = false;
             for (const std::string& style : r.Set()) {
                 if (style != "fsBold") r.Fail("Invalid property value");
                 f.Bold = true;
             }
         }},
    };

    static constexpr Property<TControl> kControl[] = {
        {"Left", [](TControl& c, const PropertyReader& r) { c.bounds_.left = r.Integer(); }},
        {"Top", [](TControl& c, const PropertyReader& r) { c.bounds_.top = r.Integer(); }},
        {"Width", [](TControl& c, const PropertyReader& r) { c.bounds_.width = r.Integer(); }},
        {"Height", [](TControl& c, const PropertyReader& r) { c.bounds_.height = r.Integer(); }},
        {"Cursor", [](TControl& c, const PropertyReader& r) { c.Cursor = r.Cursor(); }},
        {"Hint", [](TControl& c, const PropertyReader& r) { c.Hint = r.String(); }},
        {"ShowHint", [](TControl& c, const PropertyReader& r) { c.ShowHint = r.Boolean(); }},
        {"ParentShowHint",
         [](TControl& c, const PropertyReader& r) { c.ParentShowHint = r.Boolean(); }},
        {"OnMouseDown",
         [](TControl& c, const PropertyReader& r) { c.OnMouseDown = r.Event<TMouseEvent>(); }},
        {"OnClick",
         [](TControl& c, const PropertyReader& r) { c.OnClick = r.Event<TNotifyEvent>(); }},
    };

    static constexpr Property<TImage> kImage[] = {
        {"Picture.Data",
         [](TImage& i, const PropertyReader& r) {
             try {
                 // The picture error is passed on through Fail so that ReadProperties can add the
                 // component and property names to it.
                 i.Picture = ReadBitmapStream(r.Binary());
             } catch (const EInvalidGraphic& error) {
                 r.Fail(error.what());
             }
         }},
    };

    static constexpr Property<TLabel> kLabel[] = {
        {"Caption", [](TLabel& l, const PropertyReader& r) { l.caption_ = r.String(); }},
        {"Alignment",
         [](TLabel& l, const PropertyReader& r) {
             l.Alignment =
                 r.Enum<TAlignment>({{"taLeftJustify", taLeftJustify}, {"taCenter", taCenter}});
         }},
        {"AutoSize", [](TLabel& l, const PropertyReader& r) { l.AutoSize = r.Boolean(); }},
        {"ParentFont", [](TLabel& l, const PropertyReader& r) { l.ParentFont = r.Boolean(); }},
        // Labels here are always transparent; a description may not ask otherwise.
        {"Transparent",
         [](TLabel&, const PropertyReader& r) {
             if (!r.Boolean()) r.Fail("Invalid property value");
         }},
    };

    static constexpr Property<TTimer> kTimer[] = {
        {"Interval",
         [](TTimer& t, const PropertyReader& r) {
             // Checked while still signed: -1 would turn into a huge unsigned interval.
             const int interval = r.Integer();
             if (interval < 0) r.Fail("Invalid property value");
             t.Interval = static_cast<unsigned>(interval);
         }},
        {"Enabled", [](TTimer& t, const PropertyReader& r) { t.enabled_ = r.Boolean(); }},
        {"OnTimer",
         [](TTimer& t, const PropertyReader& r) { t.OnTimer = r.Event<TNotifyEvent>(); }},
    };

    // The client size goes straight into the form's bounds. Plain Width and Height are not listed,
    // so a form description that uses them is refused.
    static constexpr Property<TForm> kForm[] = {
        {"Caption", [](TForm& f, const PropertyReader& r) { f.caption_ = r.String(); }},
        {"Left", [](TForm& f, const PropertyReader& r) { f.bounds_.left = r.Integer(); }},
        {"Top", [](TForm& f, const PropertyReader& r) { f.bounds_.top = r.Integer(); }},
        {"ClientWidth", [](TForm& f, const PropertyReader& r) { f.bounds_.width = r.Integer(); }},
        {"ClientHeight", [](TForm& f, const PropertyReader& r) { f.bounds_.height = r.Integer(); }},
        {"AlphaBlend", [](TForm& f, const PropertyReader& r) { f.AlphaBlend = r.Boolean(); }},
        {"AlphaBlendValue",
         [](TForm& f, const PropertyReader& r) {
             // Checked before narrowing to a byte, where 256 would become 0.
             const int value = r.Integer();
             if (value < 0 || value > 255) r.Fail("Invalid property value");
             f.alphaBlendValue_ = static_cast<std::uint8_t>(value);
         }},
        {"TransparentColor",
         [](TForm& f, const PropertyReader& r) { f.TransparentColor = r.Boolean(); }},
        {"TransparentColorValue",
         [](TForm& f, const PropertyReader& r) { f.TransparentColorValue = r.Color(); }},
        // Every window here is borderless, which is all a description may say.
        {"BorderStyle",
         [](TForm&, const PropertyReader& r) {
             r.Enum<bool>({{"bsNone", true}});
         }},
        {"FormStyle",
         [](TForm& f, const PropertyReader& r) {
             f.FormStyle =
                 r.Enum<TFormStyle>({{"fsNormal", fsNormal}, {"fsStayOnTop", fsStayOnTop}});
         }},
        {"Position",
         [](TForm& f, const PropertyReader& r) {
             f.Position = r.Enum<TPosition>(
                 {{"poDesigned", poDesigned}, {"poDesktopCenter", poDesktopCenter}});
         }},
        {"Color", [](TForm& f, const PropertyReader& r) { f.Color = r.Color(); }},
        {"OnKeyDown",
         [](TForm& f, const PropertyReader& r) { f.OnKeyDown = r.Event<TKeyEvent>(); }},
    };

    // The cast is unchecked, here and in the readers below, so each must be given only components
    // of its own class.
    static bool ReadForm(TComponent& component, std::string_view name,
                         const PropertyReader& reader) {
        auto& form = static_cast<TForm&>(component);
        return ReadIn<TForm>(kForm, form, name, reader) ||
               ReadIn<TFont>(kFont, form.Font, name, reader);
    }

    static bool ReadImage(TComponent& component, std::string_view name,
                          const PropertyReader& reader) {
        auto& image = static_cast<TImage&>(component);
        return ReadIn<TImage>(kImage, image, name, reader) ||
               ReadIn<TControl>(kControl, image, name, reader);
    }

    // Properties arrive in the order of the text, so a ParentFont = True after a Font line
    // switches the form's font back on, while one before it is overridden.
    static bool ReadLabel(TComponent& component, std::string_view name,
                          const PropertyReader& reader) {
        auto& label = static_cast<TLabel&>(component);
        if (ReadIn<TFont>(kFont, label.Font, name, reader)) {
            // A font of its own: the label no longer takes the form's.
            label.ParentFont = false;
            return true;
        }
        return ReadIn<TLabel>(kLabel, label, name, reader) ||
               ReadIn<TControl>(kControl, label, name, reader);
    }

    static bool ReadTimer(TComponent& component, std::string_view name,
                          const PropertyReader& reader) {
        return ReadIn<TTimer>(kTimer, static_cast<TTimer&>(component), name, reader);
    }

    // The manifest has no properties.
    static bool ReadNothing(TComponent&, std::string_view, const PropertyReader&) { return false; }
};

namespace {

// Component classes that a description may name: how to make one, and how
// it reads its properties.
struct ComponentClass {
    std::string_view name;
    std::unique_ptr<TComponent> (*create)();
    PropertyTables::Reader read;
};

template <class C> std::unique_ptr<TComponent> Create() {
    return std::make_unique<C>();
}

// The create and read entries of a row must be for the same class, because the reader casts what
// create made without a check.
constexpr ComponentClass kComponentClasses[] = {
    {"TImage", Create<TImage>, PropertyTables::ReadImage},
    {"TLabel", Create<TLabel>, PropertyTables::ReadLabel},
    {"TTimer", Create<TTimer>, PropertyTables::ReadTimer},
    {"TXPManifest", Create<TXPManifest>, PropertyTables::ReadNothing},
};

const ComponentClass* FindComponentClass(std::string_view name) {
    for (const ComponentClass& c : kComponentClasses)
        if (c.name == name) return &c;
    return nullptr;
}

// Adds the place to any failure, giving for instance "Error reading Timer1.Interval: Invalid
// property value". The readers themselves know only the value, not whose it is.
void ReadProperties(TComponent& component, PropertyTables::Reader read,
                    const ObjectDescription& description, TForm& root, const FormClass& formClass) {
    for (const auto& [name, value] : description.properties) {
        const PropertyReader reader(value, root, formClass);
        try {
            if (!read(component, name, reader)) reader.Fail("Property does not exist");
        } catch (const EReadError& error) {
            throw EReadError("Error reading " + description.name + "." + name + ": " +
                             error.what());
        }
    }
}

// The class and the lack of grandchildren are checked before anything is created. The form then
// owns the component from InsertComponent on, so a later failure does not leak it. Only a TControl
// also joins the form's controls, and a child for which the form class has no field is an error.
void LoadChild(TForm& form, const ObjectDescription& child, const FormClass& formClass) {
    const ComponentClass* componentClass = FindComponentClass(child.className);
    if (componentClass == nullptr) throw EReadError("Class " + child.className + " not found");
    if (!child.children.empty()) throw EReadError(child.name + " cannot own components");
    TComponent* component = form.InsertComponent(componentClass->create());
    component->Name = child.name;
    if (auto* control = dynamic_cast<TControl*>(component)) form.AddControl(control);
    ReadProperties(*component, componentClass->read, child, form, formClass);
    if (!formClass.AssignField(form, child.name, *component))
        throw EReadError("Field " + child.name + " of class " + child.className + " not found");
}
// Children go first, so a component's Loaded runs after those of everything it owns.
void FinishLoading(TComponent& component) {
    for (const auto& child : component.Components())
        FinishLoading(*child);
    component.Loaded();
}

} // namespace

ObjectDescription ParseDescription(std::string_view text) {
    return Parser(text).ParseRoot();
}

int PropertyReader::Integer() const {
    // The parser keeps a wider integer, so 3000000000 parses but is refused here instead of being
    // cut down to an int.
    if (value_.kind != PropertyValue::Kind::Integer || value_.integer < INT32_MIN ||
        value_.integer > INT32_MAX)
        Fail("Invalid property value");
    return static_cast<int>(value_.integer);
}

bool PropertyReader::Boolean() const {
    return Enum<bool>({{"False", false}, {"True", true}});
}

std::string PropertyReader::String() const {
    if (value_.kind != PropertyValue::Kind::String) Fail("Invalid property value");
    return value_.text;
}

TColor PropertyReader::Color() const {
    return Enum<TColor>({{"clBlack", clBlack},
                         {"clWhite", clWhite},
                         {"clFuchsia", clFuchsia},
                         {"clWindowText", clWindowText},
                         {"clBtnFace", clBtnFace}});
}

TCursor PropertyReader::Cursor() const {
    return Enum<TCursor>({{"crDefault", crDefault},
                          {"crArrow", crArrow},
                          {"crSizeAll", crSizeAll},
                          {"crHandPoint", crHandPoint}});
}

std::vector<std::string> PropertyReader::Set() const {
    if (value_.kind != PropertyValue::Kind::Set) Fail("Invalid property value");
    return value_.members;
}

// Returns a reference into the value, which spares copying a whole picture.
const std::vector<std::uint8_t>& PropertyReader::Binary() const {
    if (value_.kind != PropertyValue::Kind::Binary) Fail("Invalid property value");
    return value_.binary;
}

const std::string& PropertyReader::Identifier() const {
    if (value_.kind != PropertyValue::Kind::Identifier) Fail("Invalid property value");
    return value_.text;
}

EventHandler PropertyReader::FindMethod() const {
    // A misspelt handler name fails the load rather than leaving the event silently unset.
    std::optional<EventHandler> handler = formClass_.FindMethod(root_, Identifier());
    if (!handler) Fail("Method '" + value_.text + "' not found");
    return *handler;
}

void PropertyReader::Fail(const std::string& why) const {
    throw EReadError(why);
}

// The class name is checked before the form is touched. The form's own properties are read before
// its children are made, and the form also serves as the root in which event methods are looked
// up.
void LoadForm(TForm& form, const FormClass& formClass) {
    const ObjectDescription root = ParseDescription(formClass.Description());
    if (root.className != formClass.ClassName())
        throw EReadError("Description is of class " + root.className + ", not " +
                         std::string(formClass.ClassName()));
    form.Name = root.name;
    ReadProperties(form, PropertyTables::ReadForm, root, form, formClass);
    for (const ObjectDescription& child : root.children)
        LoadChild(form, child, formClass);
    FinishLoading(form);
    // Sizes are read as any integer, so a zero or negative one gets this far and is caught here.
    if (form.Width() <= 0 || form.Height() <= 0) throw EReadError("The window needs a size");
}

} // namespace tk
