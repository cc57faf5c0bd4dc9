/*
 * Turns a map into CBOR bytes and back through two mirrored pairs of recursive functions, one
 * overload for a whole map and one for a single value. The constructor packs the tree and keeps
 * just the bytes; the member unpacked() parses them again at each call, so callers that read often
 * should keep the result. The switches in packed() and unpacked() must mirror each other, since
 * each type is recognised on the way back by the CBOR type chosen here.
 */
#include "packed_value_map.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>

namespace {

// A private tag: these bytes never leave the process.
constexpr auto timestampTag = QCborTag(0x4c55);

// Declared ahead because maps and values recurse into each other.
QCborValue packed(const Value& value);

QCborMap packed(const ValueMap& map) {
    QCborMap out;
    for (const auto& [key, value] : map.entries())
        out.insert(key, packed(value));
    return out;
}

QCborValue packed(const Value& value) {
    switch (value.type()) {
    case Value::Type::Null:
        return QCborValue(nullptr);
    case Value::Type::Bool:
        return QCborValue(value.toBool());
    case Value::Type::Integer:
        return QCborValue(value.toInteger());
    case Value::Type::String:
        return QCborValue(value.toString());
    case Value::Type::Timestamp: {
        const Timestamp time = value.toTimestamp();
        // Both parts are stored as integers, so the nanoseconds survive in full.
        return QCborValue(timestampTag, QCborArray{time.seconds, time.nanoseconds});
    }
    case Value::Type::Array: {
        QCborArray out;
        for (const Value& element : value.toList())
            out.append(packed(element));
        return out;
    }
    case Value::Type::Map:
        return packed(value.toMap());
    case Value::Type::ServerTimestamp:
        // CBOR's undefined stands for the marker, which keeps it apart from a stored null.
        return QCborValue(QCborValue::Undefined);
    }
    return {};
}

Value unpacked(const QCborValue& value);

ValueMap unpacked(const QCborMap& map) {
    ValueMap::Entries entries;
    entries.reserve(map.size());
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        entries.emplace_back(it.key().toString(), unpacked(it.value()));
    return ValueMap(std::move(entries));
}

Value unpacked(const QCborValue& value) {
    switch (value.type()) {
    case QCborValue::False:
    case QCborValue::True:
        return Value(value.toBool());
    case QCborValue::Integer:
        return Value(value.toInteger());
    case QCborValue::String:
        return Value(value.toString());
    case QCborValue::Tag: {
        const QCborArray parts = value.taggedValue().toArray();
        return Value(Timestamp{parts.at(0).toInteger(), qint32(parts.at(1).toInteger())});
    }
    case QCborValue::Array: {
        const QCborArray array = value.toArray();
        ValueList list;
        list.reserve(array.size());
        for (const auto& element : array)
            list.push_back(unpacked(element));
        return Value(std::move(list));
    }
    case QCborValue::Map:
        return Value(unpacked(value.toMap()));
    case QCborValue::Undefined:
        return Value::serverTimestamp();
    // Null lands here, as would CBOR types that packed() does not write, such as doubles.
    default:
        return Value();
    }
}

} // namespace

PackedValueMap::PackedValueMap(const ValueMap& map)
    : m_bytes(packed(map).toCborValue().toCbor()) {
    // Encoding may leave spare capacity, which would be wasted for as long as the map is held.
    m_bytes.squeeze();
}

ValueMap PackedValueMap::unpacked() const {
    // Even an empty map packs to one byte, so no bytes means that no map was packed.
    if (m_bytes.isEmpty())
        return {};
    // The leading :: is needed: inside the class the member's own name hides the free functions.
    return ::unpacked(QCborValue::fromCbor(m_bytes).toMap());
}
