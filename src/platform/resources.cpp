// The resource table, searched by name and type. A resource "NAME.LANG" is the same picture or
// sound lettered for another language, found in place of "NAME" once that language is chosen.
#include "platform/resources.h"

#include <cstring>

namespace {

const EmbeddedResource* Table = nullptr;
char Language[8]; // "": the original's

bool IsNamed(const char* entry, const char* name, const char* language) {
    if (language[0] == '\0') return std::strcmp(entry, name) == 0;
    size_t length = std::strlen(name);
    return std::strncmp(entry, name, length) == 0 && entry[length] == '.' &&
           std::strcmp(entry + length + 1, language) == 0;
}

bool Find(const char* name, int type, const char* language, ResourceBytes* out) {
    const EmbeddedResource* entry = Table ? Table : EmbeddedResources;
    for (; entry->name != nullptr; ++entry) {
        if (entry->type == type && IsNamed(entry->name, name, language)) {
            out->data = entry->data;
            out->size = entry->size;
            return true;
        }
    }
    return false;
}

} // namespace

void SetResourceLanguage(const char* code) {
    Language[0] = '\0';
    if (code && std::strcmp(code, "ja") != 0 && std::strlen(code) < sizeof Language)
        std::strcpy(Language, code);
}

void SetResourceTable(const EmbeddedResource* table) {
    Table = table;
}

bool FindResourceBytes(const char* name, int type, ResourceBytes* out) {
    return (Language[0] != '\0' && Find(name, type, Language, out)) || Find(name, type, "", out);
}
