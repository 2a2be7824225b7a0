#include "platform/resources.h"

#include <cstring>

namespace {
const EmbeddedResource* Table = nullptr;
}

void SetResourceTable(const EmbeddedResource* table) {
    Table = table;
}

bool FindResourceBytes(const char* name, int type, ResourceBytes* out) {
    const EmbeddedResource* entry = Table ? Table : EmbeddedResources;
    for (; entry->name != nullptr; ++entry) {
        if (entry->type == type && std::strcmp(entry->name, name) == 0) {
            out->data = entry->data;
            out->size = entry->size;
            return true;
        }
    }
    return false;
}
