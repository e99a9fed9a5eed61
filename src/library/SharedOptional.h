#pragma once

#include <memory>
#include <optional>
#include <utility>

// An optional value behind a reference-counted pointer: copies share one value until one of
// them changes it, so a row holding several big records copies as cheaply as a few pointers.
// Reads through a const holder never copy; writes through a non-const one copy a shared value
// first. Equality compares the values.
template <typename T> class SharedOptional {
public:
    SharedOptional() = default;
    SharedOptional(std::nullopt_t) {}
    SharedOptional(const T& value)
        : m_value(std::make_shared<T>(value)) {}
    SharedOptional(T&& value)
        : m_value(std::make_shared<T>(std::move(value))) {}
    SharedOptional(const std::optional<T>& value) {
        if (value)
            m_value = std::make_shared<T>(*value);
    }
    SharedOptional(std::optional<T>&& value) {
        if (value)
            m_value = std::make_shared<T>(std::move(*value));
    }

    bool has_value() const { return bool(m_value); }
    explicit operator bool() const { return has_value(); }

    const T& operator*() const { return *m_value; }
    const T* operator->() const { return m_value.get(); }
    T& operator*() { return *detached(); }
    T* operator->() { return detached(); }

    std::optional<T> toOptional() const {
        return m_value ? std::optional<T>(*m_value) : std::nullopt;
    }

    friend bool operator==(const SharedOptional& a, const SharedOptional& b) {
        if (a.m_value == b.m_value)
            return true;
        return a.m_value && b.m_value && *a.m_value == *b.m_value;
    }

private:
    T* detached() {
        if (m_value && m_value.use_count() > 1)
            m_value = std::make_shared<T>(*m_value);
        return m_value.get();
    }

    std::shared_ptr<T> m_value;
};
