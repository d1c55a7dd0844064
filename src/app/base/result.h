#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

// Why an operation gave no result: whether it failed or the user cancelled
// it, and a Spanish message ready to show (empty when there is nothing to
// say, as for a cancel the caller words itself).
struct Failure
{
    enum class Kind { Failed, Cancelled };

    Kind kind = Kind::Failed;
    QString message;

    static Failure failed(QString message) { return {Kind::Failed, std::move(message)}; }
    static Failure cancelled(QString message = {}) { return {Kind::Cancelled, std::move(message)}; }
};

// What an operation that can fail hands back: its value, or the Failure that
// stopped it. Result<void> for operations that give no value. The value and
// the failure are read only after checking ok(): asking for the one that is
// not there is a programming error (std::bad_variant_access).
template <typename T> class [[nodiscard]] Result
{
public:
    Result(T value)
        : m_state(std::in_place_index<0>, std::move(value))
    {
    }
    Result(Failure failure)
        : m_state(std::in_place_index<1>, std::move(failure))
    {
    }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T &value() const & { return std::get<0>(m_state); }
    T &value() & { return std::get<0>(m_state); }
    T &&value() && { return std::get<0>(std::move(m_state)); }

    const Failure &failure() const { return std::get<1>(m_state); }
    Failure::Kind kind() const { return failure().kind; }
    const QString &message() const { return failure().message; }
    bool cancelled() const { return !ok() && kind() == Failure::Kind::Cancelled; }

private:
    std::variant<T, Failure> m_state;
};

template <> class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(Failure failure)
        : m_failure(std::move(failure))
    {
    }

    bool ok() const { return !m_failure.has_value(); }
    explicit operator bool() const { return ok(); }

    const Failure &failure() const { return m_failure.value(); }
    Failure::Kind kind() const { return failure().kind; }
    const QString &message() const { return failure().message; }
    bool cancelled() const { return !ok() && kind() == Failure::Kind::Cancelled; }

private:
    std::optional<Failure> m_failure;
};
