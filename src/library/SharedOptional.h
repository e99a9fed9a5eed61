#pragma once

#include <memory>
#include <optional>
#include <utility>

// The deleter of a SharedParts owner. Holders recognise a part of an owner by it, since the
// part shares the owner's reference count.
struct SharedPartsDeleter {
    void (*destroy)(const void* owner);
    void operator()(const void* owner) const { destroy(owner); }
};

// A value that never changes, whose parts SharedOptional holders keep without copying them: a
// list of records the catalog rows point into, for one.
template <typename Owner> class SharedParts {
public:
    explicit SharedParts(Owner owner)
        : m_owner(new const Owner(std::move(owner)), SharedPartsDeleter{[](const void* owner) {
                      delete static_cast<const Owner*>(owner);
                  }}) {}

    const Owner& operator*() const { return *m_owner; }
    const Owner* operator->() const { return m_owner.get(); }

private:
    template <typename T> friend class SharedOptional;
    std::shared_ptr<const Owner> m_owner;
};

// An optional value behind a reference-counted pointer: copies share one value until one of
// them changes it, so a row holding several big records copies as cheaply as a few pointers.
// Reads through a const holder never copy; writes through a non-const one copy a shared value
// first, and a value that is a part of a SharedParts owner always. Equality compares the
// values.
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
    // Holds `part`, which lives inside `*owner`, by keeping the owner alive instead of copying
    // the part. The part is never written in place: the owner does not change.
    template <typename Owner>
    SharedOptional(const SharedParts<Owner>& owner, const T& part)
        : m_value(owner.m_owner, const_cast<T*>(&part)) {}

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
        if (m_value && (m_value.use_count() > 1 || std::get_deleter<SharedPartsDeleter>(m_value)))
            m_value = std::make_shared<T>(*m_value);
        return m_value.get();
    }

    std::shared_ptr<T> m_value;
};
