#pragma once

#include <app/models/value.h>

#include <QByteArray>

// A map kept as compact bytes (CBOR) and unpacked when read: for many documents held long
// and rarely read, such as those an "Undo" would put back. Unpacking gives an equal map,
// keys in the same order and every type as it was.
class PackedValueMap {
public:
    PackedValueMap() = default;
    explicit PackedValueMap(const ValueMap& map);

    ValueMap unpacked() const;

private:
    QByteArray m_bytes;
};
