#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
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

class ValueMap;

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

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }
    bool toBool() const { return m_bool; }
    qint64 toInteger() const { return m_int; }
    const QString& toString() const { return m_string; }
    Timestamp toTimestamp() const { return m_timestamp; }
    const ValueList& toList() const;
    const ValueMap& toMap() const;

    friend bool operator==(const Value& a, const Value& b);

private:
    Type m_type = Type::Null;
    bool m_bool = false;
    qint64 m_int = 0;
    QString m_string;
    Timestamp m_timestamp;
    std::shared_ptr<const ValueList> m_list;
    std::shared_ptr<const ValueMap> m_map;
};

// A map with string keys that keeps its keys in insertion order. Copies share the entries
// until one of them changes (a live list hands the same documents to every listener).
class ValueMap {
public:
    ValueMap() = default;
    ValueMap(std::initializer_list<std::pair<QString, Value>> entries);

    bool contains(const QString& key) const;
    const Value* find(const QString& key) const;  // nullptr when missing
    Value value(const QString& key) const;        // null when missing
    void insert(const QString& key, Value value); // replaces in place, or appends
    void remove(const QString& key);
    void reserve(qsizetype size) { mutableEntries().reserve(size_t(size)); }
    qsizetype size() const { return qsizetype(entries().size()); }
    bool isEmpty() const { return entries().empty(); }
    const std::vector<std::pair<QString, Value>>& entries() const;
    QStringList keys() const;

    friend bool operator==(const ValueMap& a, const ValueMap& b);

private:
    using Entries = std::vector<std::pair<QString, Value>>;
    // The entries for writing: this map's own, copied first while other maps share them.
    Entries& mutableEntries();

    std::shared_ptr<Entries> m_entries; // null while empty
};
