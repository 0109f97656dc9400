#pragma once

#include <QString>

#include <expected>
#include <utility>

namespace platform {

// Why an operation failed, in words a log line or an alert can carry.
struct Error
{
    QString message;
};

// The one shape of an operation that can fail: its value, or an Error saying why. Callers must
// look at it; a dropped Result is a compile warning.
//
//     platform::Result<QByteArray> readAll(const QString& path);
//     if (auto data = readAll(p)) use(*data); else log(data.error().message);
template <class T = void> class [[nodiscard]] Result : public std::expected<T, Error>
{
  public:
    using std::expected<T, Error>::expected;
    Result(std::expected<T, Error> other) : std::expected<T, Error>(std::move(other)) {}

    // The failure's text, empty on success.
    [[nodiscard]] QString errorMessage() const
    {
        return this->has_value() ? QString() : this->error().message;
    }
};

// The failed side of a Result: `return platform::failure("no such file");`
inline std::unexpected<Error> failure(QString message)
{
    return std::unexpected<Error>(Error{std::move(message)});
}

} // namespace platform
