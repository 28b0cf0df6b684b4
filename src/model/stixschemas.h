#pragma once

#include "jsonschemaset.h"

#include <QString>

// The OASIS STIX 2.1 schemas built into the program (res/stix21, with their licence), shared by
// the STIX import and export.
const JsonSchemaSet &stixSchemas();

// The schema document of a standard STIX object type ("sdos/malware.json",
// "observables/ipv4-addr.json", "sros/relationship.json", ...); empty for any other type.
QString stixSchemaOfType(const QString &type);

// True for the schema of a cyber-observable object (no "created" or "modified" of its own).
bool isObservableSchema(const QString &schema);

// True when objects of `schema` define the property `name` (common properties included).
bool stixSchemaHasProperty(const QString &schema, const QString &name);
