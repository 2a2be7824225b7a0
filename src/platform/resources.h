// Resources found by name and type, baked into the executable from assets/ at build time.
#pragma once

#include <cstdint>

constexpr int RESOURCE_BITMAP = 2; // a device-independent bitmap: info header, colour table, rows
constexpr int RESOURCE_WAVE = 3;   // a RIFF WAVE file

struct EmbeddedResource {
    const char* name;
    int type;
    const unsigned char* data;
    uint32_t size;
};

// The built-in table, ended by a record whose name is null.
extern const EmbeddedResource EmbeddedResources[];

struct ResourceBytes {
    const uint8_t* data;
    uint32_t size;
};

// False when there is no resource of that name and type.
bool FindResourceBytes(const char* name, int type, ResourceBytes* out);
// The built-in resources are the original's; a resource named "NAME.LANG" stands in for "NAME"
// once LANG is chosen here (null or "ja": the original's own).
void SetResourceLanguage(const char* code);
// Replaces the table searched (tests, fuzzing); null restores the built-in one.
void SetResourceTable(const EmbeddedResource* table);
