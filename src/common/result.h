#pragma once
// Expected failures travel as values; anything that ends the run throws Stop.

#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace common {

struct Error {
    std::string message;
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Error error) : m_value(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(m_value); }
    T& value() & { return std::get<T>(m_value); }
    T const& value() const& { return std::get<T>(m_value); }
    T&& value() && { return std::get<T>(std::move(m_value)); }
    Error const& error() const { return std::get<Error>(m_value); }

private:
    std::variant<T, Error> m_value;
};

using Status = Result<std::monostate>;

inline Status success() { return std::monostate{}; }

// Ends the run: only main catches it, prints what() on standard error and exits with 101.
class Stop : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace common
