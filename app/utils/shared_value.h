#pragma once

#include <memory>
#include <utility>

// A value that its copies share until one of them is changed, and that costs one pointer while
// it is left at its default: for the parts of a record that most records never set.
template <typename T> class SharedValue {
public:
    SharedValue() = default;

    const T& operator*() const { return m_value ? *m_value : unset(); }
    const T* operator->() const { return &**this; }

    void set(T value) {
        if (value == unset())
            m_value.reset();
        else
            m_value = std::make_shared<T>(std::move(value));
    }
    // The value to change, first copied if other holders share it.
    T& edit() {
        if (!m_value)
            m_value = std::make_shared<T>();
        else if (m_value.use_count() > 1)
            m_value = std::make_shared<T>(*m_value);
        return *m_value;
    }

    friend bool operator==(const SharedValue& a, const SharedValue& b) {
        return a.m_value == b.m_value || *a == *b;
    }

private:
    static const T& unset() {
        static const T value;
        return value;
    }

    std::shared_ptr<T> m_value;
};
