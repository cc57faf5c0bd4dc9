#pragma once

#include <app/models/value.h>

#include <QString>

// One document of a query result: its identifier and its data.
struct DocumentSnapshot {
    QString id;
    ValueMap data;
};
