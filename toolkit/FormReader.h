// The window description: a text that names a form, its components and
// every property value, read when the form is built. Handlers are bound by
// name to the form class's published methods.
#pragma once

#include "Forms.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tk {

// A description that cannot be read: the form cannot be built.
class EReadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct PropertyValue {
    enum class Kind { Integer, Identifier, String, Set, Binary };
    Kind kind = Kind::Integer;
    std::int64_t integer = 0;
    std::string text;                 // identifier or string
    std::vector<std::string> members; // set
    std::vector<std::uint8_t> binary; // {hex}
};

struct ObjectDescription {
    std::string name;
    std::string className;
    int line = 0;
    std::vector<std::pair<std::string, PropertyValue>> properties;
    std::vector<ObjectDescription> children;
};

// Parses the whole text; throws EReadError naming the line at fault.
ObjectDescription ParseDescription(std::string_view text);

using EventHandler = std::variant<TNotifyEvent, TKeyEvent, TMouseEvent>;

// What the loader needs to know of a form class that C++ cannot tell it:
// its name, its description, its component fields and its handlers.
class FormClass {
  public:
    virtual ~FormClass() = default;
    virtual std::string_view ClassName() const = 0;
    virtual std::string_view Description() const = 0;
    // False when the form has no field of that name and class.
    virtual bool AssignField(TForm& form, std::string_view name, TComponent& component) const = 0;
    virtual std::optional<EventHandler> FindMethod(TForm& form, std::string_view name) const = 0;
};

template <class F> class PublishedClass final : public FormClass {
  public:
    struct Field {
        std::string_view name;
        std::function<bool(F&, TComponent&)> assign;
    };
    struct Method {
        std::string_view name;
        std::function<EventHandler(F&)> bind;
    };

    PublishedClass(std::string_view className, std::string_view description,
                   std::initializer_list<Field> fields, std::initializer_list<Method> methods)
        : className_(className), description_(description), fields_(fields), methods_(methods) {}

    std::string_view ClassName() const override { return className_; }
    std::string_view Description() const override { return description_; }
    bool AssignField(TForm& form, std::string_view name, TComponent& component) const override {
        for (const Field& field : fields_)
            if (field.name == name) return field.assign(static_cast<F&>(form), component);
        return false;
    }
    std::optional<EventHandler> FindMethod(TForm& form, std::string_view name) const override {
        for (const Method& method : methods_)
            if (method.name == name) return method.bind(static_cast<F&>(form));
        return std::nullopt;
    }

  private:
    std::string_view className_;
    std::string_view description_;
    std::vector<Field> fields_;
    std::vector<Method> methods_;
};

template <class F, class C>
typename PublishedClass<F>::Field PublishedField(std::string_view name, C* F::*member) {
    return {name, [member](F& form, TComponent& component) {
                C* typed = dynamic_cast<C*>(&component);
                if (typed == nullptr) return false;
                form.*member = typed;
                return true;
            }};
}

template <class F, class... Args>
typename PublishedClass<F>::Method PublishedMethod(std::string_view name,
                                                   void (F::*method)(Args...)) {
    return {name, [method](F& form) -> EventHandler {
                return std::function<void(Args...)>(
                    [&form, method](Args... args) { (form.*method)(args...); });
            }};
}

// One property's value, converted to what the component's field takes;
// a value of the wrong kind fails the load.
class PropertyReader {
  public:
    PropertyReader(const PropertyValue& value, TForm& root, const FormClass& formClass)
        : value_(value), root_(root), formClass_(formClass) {}

    int Integer() const;
    bool Boolean() const;
    std::string String() const;
    TColor Color() const;
    TCursor Cursor() const;
    std::vector<std::string> Set() const;
    const std::vector<std::uint8_t>& Binary() const;
    // An identifier that must be one of the listed names.
    template <class E> E Enum(std::initializer_list<std::pair<std::string_view, E>> names) const {
        const std::string& ident = Identifier();
        for (const auto& [text, value] : names)
            if (text == ident) return value;
        Fail("Invalid property value");
    }
    template <class Handler> Handler Event() const {
        const EventHandler handler = FindMethod();
        if (const Handler* typed = std::get_if<Handler>(&handler)) return *typed;
        Fail("Method '" + value_.text + "' has an incompatible parameter list");
    }
    [[noreturn]] void Fail(const std::string& why) const;

  private:
    const std::string& Identifier() const;
    EventHandler FindMethod() const;

    const PropertyValue& value_;
    TForm& root_;
    const FormClass& formClass_;
};

// Builds the form's components from its class's description, binds fields
// and handlers, then lets every component finish loading.
void LoadForm(TForm& form, const FormClass& formClass);

} // namespace tk
