#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

// Seconds and nanoseconds since the Unix epoch, UTC.
struct Timestamp {
    qint64 seconds = 0;
    qint32 nanoseconds = 0;

    static Timestamp fromMicros(qint64 micros);
    qint64 toMicros() const; // drops what is below a microsecond
    friend bool operator==(const Timestamp&, const Timestamp&) = default;
};

class Value;
using ValueList = std::vector<Value>;

// A map with string keys that keeps its keys in insertion order. Copies share the entries
// until one of them changes (a live list hands the same documents to every listener).
class ValueMap {
public:
    using Entries = QList<std::pair<QString, Value>>;

    ValueMap();
    ValueMap(std::initializer_list<std::pair<QString, Value>> entries);
    // Takes entries as they were read; a repeated key keeps its first place and its last value.
    explicit ValueMap(Entries entries);

    bool contains(const QString& key) const;
    const Value* find(const QString& key) const;  // nullptr when missing
    Value value(const QString& key) const;        // null when missing
    void insert(const QString& key, Value value); // replaces in place, or appends
    void remove(const QString& key);
    void reserve(qsizetype size);
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const Entries& entries() const { return m_entries; }
    QStringList keys() const;
    // Whether both are copies of one map that neither has changed since (a cheap "same").
    bool isSharedWith(const ValueMap& other) const {
        return m_entries.isSharedWith(other.m_entries);
    }
    // The same for every copy that isSharedWith another: a key to find a shared copy by.
    const void* identity() const { return m_entries.constData(); }

    friend bool operator==(const ValueMap& a, const ValueMap& b);

private:
    Entries m_entries;
};

// One stored value of a document. Equality is typed: true is not 1 and "1" is not 1.
class Value {
public:
    enum class Type { Null, Bool, Integer, String, Timestamp, Array, Map, ServerTimestamp };

    Value() = default; // null
    Value(std::nullptr_t) {}
    Value(bool b);
    Value(int i);
    Value(qint64 i);
    Value(const char* s);
    Value(QString s);
    Value(Timestamp t);
    Value(ValueList list);
    Value(ValueMap map);

    // The marker that the database replaces by its own time when it applies the write.
    static Value serverTimestamp();

    Type type() const { return Type(m_data.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool toBool() const { return get<bool>(); }
    qint64 toInteger() const { return get<qint64>(); }
    const QString& toString() const;
    Timestamp toTimestamp() const { return get<Timestamp>(); }
    const ValueList& toList() const;
    const ValueMap& toMap() const;

    friend bool operator==(const Value& a, const Value& b);

private:
    struct ServerTimestampMarker {
        friend bool operator==(ServerTimestampMarker, ServerTimestampMarker) { return true; }
    };
    using List = std::shared_ptr<const ValueList>; // null while empty

    template <typename T> T get() const {
        const T* held = std::get_if<T>(&m_data);
        return held ? *held : T();
    }

    // In the order of Type. One alternative at a time keeps a value small: a document holds
    // thousands of them.
    std::variant<std::monostate, bool, qint64, QString, Timestamp, List, ValueMap,
                 ServerTimestampMarker>
        m_data;
};
