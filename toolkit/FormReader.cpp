#include "FormReader.h"

#include "Streams.h"

#include <cctype>
#include <charconv>
#include <memory>

namespace tk {
namespace {

// Deeper nesting than any real form needs means a broken or hostile text.
constexpr int kMaxDepth = 16;
// In pixels, either sign: far past any font on any screen.
constexpr int kMaxFontHeight = 4096;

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
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

    void Expect(char c) {
        SkipSpace();
        if (Peek() != c) Fail(std::string("Expected '") + c + "'");
        ++pos_;
    }

    static bool IsIdentStart(char c) {
        return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
    }
    static bool IsIdentChar(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    }

    std::string Identifier(bool dotted = false) {
        SkipSpace();
        if (!IsIdentStart(Peek())) Fail("Identifier expected");
        const std::size_t start = pos_;
        while (!AtEnd() && (IsIdentChar(Peek()) || (dotted && Peek() == '.')))
            ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }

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
            object.properties.emplace_back(word, ParseValue());
        }
    }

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

    static int HexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    }

    // The pictures make up most of a description, so this is one tight pass
    // into a buffer sized once.
    PropertyValue ParseBinary() {
        PropertyValue value;
        value.kind = PropertyValue::Kind::Binary;
        Expect('{');
        const std::size_t close = text_.find('}', pos_);
        if (close != std::string_view::npos) value.binary.reserve((close - pos_) / 2);
        int high = -1;
        for (;;) {
            if (AtEnd()) Fail("'}' expected");
            const char c = text_[pos_++];
            if (c == '}') break;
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
        if (high >= 0) Fail("Odd number of hex digits");
        return value;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

// Component classes that a description may name.
std::unique_ptr<TComponent> CreateComponent(std::string_view className) {
    if (className == "TImage") return std::make_unique<TImage>();
    if (className == "TLabel") return std::make_unique<TLabel>();
    if (className == "TTimer") return std::make_unique<TTimer>();
    if (className == "TXPManifest") return std::make_unique<TXPManifest>();
    return nullptr;
}

void ReadProperties(TComponent& component, const ObjectDescription& description, TForm& root,
                    const FormClass& formClass) {
    for (const auto& [name, value] : description.properties) {
        PropertyReader reader(name, value, root, formClass);
        try {
            if (!component.ReadProperty(reader)) reader.Fail("Property does not exist");
        } catch (const EReadError& error) {
            throw EReadError("Error reading " + description.name + "." + name + ": " +
                             error.what());
        }
    }
}

void LoadChild(TForm& form, const ObjectDescription& child, const FormClass& formClass) {
    std::unique_ptr<TComponent> created = CreateComponent(child.className);
    if (!created) throw EReadError("Class " + child.className + " not found");
    if (!child.children.empty()) throw EReadError(child.name + " cannot own components");
    TComponent* component = form.InsertComponent(std::move(created));
    component->Name = child.name;
    if (auto* control = dynamic_cast<TControl*>(component)) form.AddControl(control);
    ReadProperties(*component, child, form, formClass);
    if (!formClass.AssignField(form, child.name, *component))
        throw EReadError("Field " + child.name + " of class " + child.className + " not found");
}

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

const std::vector<std::uint8_t>& PropertyReader::Binary() const {
    if (value_.kind != PropertyValue::Kind::Binary) Fail("Invalid property value");
    return value_.binary;
}

const std::string& PropertyReader::Identifier() const {
    if (value_.kind != PropertyValue::Kind::Identifier) Fail("Invalid property value");
    return value_.text;
}

EventHandler PropertyReader::FindMethod() const {
    std::optional<EventHandler> handler = formClass_.FindMethod(root_, Identifier());
    if (!handler) Fail("Method '" + value_.text + "' not found");
    return *handler;
}

bool PropertyReader::ReadFont(TFont& font) const {
    if (Is("Font.Name")) {
        font.Name = String();
    } else if (Is("Font.Height")) {
        font.Height = Integer();
        // No text is drawn that large; the backends negate the height to get
        // the em size, which INT_MIN would overflow.
        if (font.Height < -kMaxFontHeight || font.Height > kMaxFontHeight)
            Fail("Invalid property value");
    } else if (Is("Font.Color")) {
        font.Color = Color();
    } else if (Is("Font.Charset")) {
        font.Charset = Enum<TFontCharset>(
            {{"ANSI_CHARSET", TFontCharset::Ansi}, {"DEFAULT_CHARSET", TFontCharset::Default}});
    } else if (Is("Font.Style")) {
        font.Bold = false;
        for (const std::string& style : Set()) {
            if (style != "fsBold") Fail("Invalid property value");
            font.Bold = true;
        }
    } else {
        return false;
    }
    return true;
}

void PropertyReader::Fail(const std::string& why) const {
    throw EReadError(why);
}

void LoadForm(TForm& form, const FormClass& formClass) {
    const ObjectDescription root = ParseDescription(formClass.Description());
    if (root.className != formClass.ClassName())
        throw EReadError("Description is of class " + root.className + ", not " +
                         std::string(formClass.ClassName()));
    form.Name = root.name;
    ReadProperties(form, root, form, formClass);
    for (const ObjectDescription& child : root.children)
        LoadChild(form, child, formClass);
    FinishLoading(form);
}

} // namespace tk
