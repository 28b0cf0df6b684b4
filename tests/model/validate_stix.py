#!/usr/bin/env python3
"""Checks STIX 2.1 bundle files against the OASIS STIX 2.1 JSON schemas.

Usage: validate_stix.py SCHEMA_FOLDER FILE...
Prints one line per problem ("FILE: where: what") and exits 1 when there is one; exits 3 with a
message when the Python jsonschema module is missing (Debian: python3-jsonschema).

The bundle schema lists neither grouping, incident, location, note nor opinion among the STIX
types, and its branch for custom objects refuses them too (they match both common cores): such
objects are checked against their own schema instead. For the same reason a custom object with
"created" (a custom domain object, as ATT&CK's "x-mitre-tactic") is checked against the common
core of domain objects.
"""
import glob
import json
import os
import sys

try:
    import jsonschema
except ImportError:
    print("python3-jsonschema is not installed")
    sys.exit(3)

UNLISTED = {"grouping", "incident", "location", "note", "opinion"}


def own_schema(obj):
    """The schema an object is checked against instead of the bundle's branches, or None."""
    kind = obj.get("type")
    if kind in UNLISTED:
        return f"sdos/{kind}.json"
    if isinstance(kind, str) and kind.startswith("x-") and "created" in obj:
        return "common/core.json"
    return None


def load_store(folder):
    store = {}
    for path in glob.glob(os.path.join(folder, "*", "*.json")):
        with open(path, encoding="utf-8") as f:
            schema = json.load(f)
        store[schema["$id"]] = schema
    return store


def validator_for(schema, store):
    cls = jsonschema.Draft202012Validator
    try:  # jsonschema 4.18 and later
        from referencing import Registry, Resource
        registry = Registry().with_resources(
            [(uri, Resource.from_contents(s)) for uri, s in store.items()])
        return cls(schema, registry=registry)
    except ImportError:  # Debian 12 ships 4.10
        return cls(schema, resolver=jsonschema.RefResolver.from_schema(schema, store=store))


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    store = load_store(sys.argv[1])

    def schema(name):
        return next(s for uri, s in store.items() if uri.endswith("/" + name))

    bundle_validator = validator_for(schema("common/bundle.json"), store)
    problems = 0
    for path in sys.argv[2:]:
        with open(path, encoding="utf-8") as f:
            doc = json.load(f)
        objects = doc.get("objects", []) if isinstance(doc, dict) else []
        for error in bundle_validator.iter_errors(doc):
            where = list(error.absolute_path)
            if (len(where) >= 2 and where[0] == "objects"
                    and own_schema(objects[where[1]]) is not None):
                continue
            problems += 1
            print(f"{path}: {where}: {error.message[:400]}")
        for index, obj in enumerate(objects):
            name = own_schema(obj)
            if name is None:
                continue
            own = validator_for(schema(name), store)
            for error in own.iter_errors(obj):
                problems += 1
                print(f"{path}: ['objects', {index}]: {error.message[:400]}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
