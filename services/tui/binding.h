#pragma once
// How a form field reaches its variable: the variable as field text by the
// field's picture, and field text back into the variable through the same
// picture. Text<N>, std::string, whole-number types (dates and times are
// whole numbers) and Decimal (scale 4) are supported; make_binding picks
// the right one for the variable's type.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "services/core/picture.h"
#include "services/core/strings.h"
#include "services/core/text.h"
#include "services/recfile/decl.h"

namespace svc {

class Binding {
 public:
  virtual ~Binding() = default;
  // The variable as the field shows it: text as stored (without trailing
  // blanks), numbers, dates and times formatted to the picture's width.
  virtual std::string text(const Picture& p) const = 0;
  // Field text into the variable. False when it does not fit the picture
  // (a bad date, a number too large for the variable): the variable is
  // then unchanged. Text that still reads as the variable shows leaves it
  // as it is, so that showing and updating never changes a value the
  // picture shows rounded (a decimal shown with fewer places, the midnight
  // that ends a day shown as 12:00AM).
  virtual bool assign(const Picture& p, std::string_view text, int reference_year) = 0;
  // Why `text` was refused, for the message line.
  virtual std::string refusal(const Picture& p, std::string_view text) const { return svc::refusal(p, text); }
  // The most characters the variable itself can hold (0: no limit).
  virtual std::size_t capacity() const = 0;
  // Text variables keep what is typed; others are values shown by picture.
  virtual bool is_text() const = 0;
};

namespace detail {

inline bool text_kind(const Picture& p) {
  return p.kind == Picture::Kind::Text || p.kind == Picture::Kind::Pattern;
}

// Typed text for a text variable: a pattern picture checks and places the
// digits, any other picture keeps the text as typed.
inline std::optional<std::string> text_value(const Picture& p, std::string_view s) {
  if (p.kind == Picture::Kind::Pattern) return parse_pattern(p, s);
  return std::string(s);
}

template <std::size_t N>
class TextBinding final : public Binding {
 public:
  explicit TextBinding(Text<N>& v) : v_(v) {}
  std::string text(const Picture&) const override { return v_.str(); }
  bool assign(const Picture& p, std::string_view s, int) override {
    auto t = text_value(p, s);
    if (!t) return false;
    v_ = *t;
    return true;
  }
  std::size_t capacity() const override { return N; }
  bool is_text() const override { return true; }

 private:
  Text<N>& v_;
};

class StringBinding final : public Binding {
 public:
  explicit StringBinding(std::string& v) : v_(v) {}
  std::string text(const Picture&) const override { return v_; }
  bool assign(const Picture& p, std::string_view s, int) override {
    auto t = text_value(p, s);
    if (!t) return false;
    v_ = clip_view(*t);
    return true;
  }
  std::size_t capacity() const override { return 0; }
  bool is_text() const override { return true; }

 private:
  std::string& v_;
};

template <std::integral I>
class IntBinding final : public Binding {
 public:
  explicit IntBinding(I& v) : v_(v) {}
  std::string text(const Picture& p) const override {
    if (text_kind(p)) return std::to_string(static_cast<std::int64_t>(v_));
    return format_value(p, static_cast<std::int64_t>(v_), 0);
  }
  bool assign(const Picture& p, std::string_view s, int year) override {
    if (trim(s) == trim(text(p))) return true;
    Picture q = text_kind(p) ? pic::number(p.width) : p;
    auto v = parse_value(q, s, 0, year);
    if (!v) return false;
    if constexpr (std::is_signed_v<I>) {
      if (*v < std::numeric_limits<I>::min() || *v > std::numeric_limits<I>::max()) return false;
    } else {
      if (*v < 0 || static_cast<std::uint64_t>(*v) > std::numeric_limits<I>::max()) return false;
    }
    v_ = static_cast<I>(*v);
    return true;
  }
  std::string refusal(const Picture& p, std::string_view s) const override {
    Picture q = text_kind(p) ? pic::number(p.width) : p;
    auto v = parse_value(q, s, 0, 2000);
    if (v && *v < 0 && std::numeric_limits<I>::min() == 0) return "NO NEGATIVE NUMBERS";
    if (v && *v < 0) return "NUMBER TOO SMALL";
    return svc::refusal(q, s);
  }
  std::size_t capacity() const override { return 0; }
  bool is_text() const override { return false; }

 private:
  I& v_;
};

class DecimalBinding final : public Binding {
 public:
  // A decimal 7.4 holds seven digits before the point and four after it.
  static constexpr std::int64_t kMaxRaw = 99'999'999'999;
  explicit DecimalBinding(Decimal& v) : v_(v) {}
  std::string text(const Picture& p) const override { return format_value(p, v_.raw, Decimal::kScale); }
  bool assign(const Picture& p, std::string_view s, int year) override {
    if (trim(s) == trim(text(p))) return true;
    auto v = parse_value(p, s, Decimal::kScale, year);
    if (!v || *v > kMaxRaw || *v < -kMaxRaw) return false;
    v_.raw = *v;
    return true;
  }
  std::size_t capacity() const override { return 0; }
  bool is_text() const override { return false; }

 private:
  Decimal& v_;
};

}  // namespace detail

template <std::size_t N>
std::unique_ptr<Binding> make_binding(Text<N>& v) {
  return std::make_unique<detail::TextBinding<N>>(v);
}
inline std::unique_ptr<Binding> make_binding(std::string& v) { return std::make_unique<detail::StringBinding>(v); }
template <std::integral I>
std::unique_ptr<Binding> make_binding(I& v) {
  return std::make_unique<detail::IntBinding<I>>(v);
}
inline std::unique_ptr<Binding> make_binding(Decimal& v) { return std::make_unique<detail::DecimalBinding>(v); }

// A variable type a form field can be bound to.
template <class V>
concept Bindable = requires(V& v) { make_binding(v); };

}  // namespace svc
