#pragma once

#include <app/models/packed_value_map.h>
#include <app/models/value.h>

#include <QString>

// One document of a query result: its identifier and its data.
struct DocumentSnapshot {
    QString id;
    ValueMap data;
};

// The same, its data kept packed.
struct PackedSnapshot {
    QString id;
    PackedValueMap data;
};
