/*
 * Chooses content types by substring and patches fixed-width fields into a page in place.
 * fillPagePlaceholders formats each field as text, then writeField finds its word through findWord
 * and overwrites the bytes at a fixed offset, so nothing in the page moves.
 */
#include "shell/PagePlaceholders.h"

#include <cstdio>
#include <cstring>

namespace ZEV {
namespace UI {

namespace {

// First occurrence of word in page[0, size), or null.
char* findWord(char* page, std::size_t size, const char* word)
{
    const std::size_t n = std::strlen(word);
    // Adding n on the left avoids an unsigned underflow when the page is shorter than the word.
    for (std::size_t i = 0; i + n <= size; ++i)
        if (std::memcmp(page + i, word, n) == 0)
            return page + i;
    return nullptr;
}

// Writes field at offset characters after word, clipped to the page.
void writeField(char* page, std::size_t size, const char* word, std::size_t offset, const std::string& field)
{
    char* at = findWord(page, size, word);
    if (at == nullptr)
        return;
    // The offset counts from the word's first character: "idx" with offset 5 leaves two characters
    // between the word and its field.
    const std::size_t start = static_cast<std::size_t>(at - page) + offset;
    if (start >= size)
        return;
    // The subtraction cannot wrap, because start is below size here.
    const std::size_t n = field.size() < size - start ? field.size() : size - start;
    std::memcpy(page + start, field.data(), n);
}

} // namespace

const char* contentTypeFor(const std::string& target)
{
    // Tested before ".js", which every target containing ".json" also contains.
    if (target.find(".json") != std::string::npos)
        return kContentJSON;
    if (target.find(".js") != std::string::npos)
        return kContentJS;
    if (target.find(".css") != std::string::npos)
        return kContentCSS;
    if (target.find(".ico") != std::string::npos)
        return kContentICO;
    if (target.find(".svg") != std::string::npos)
        return kContentSVG;
    return kContentHTML;
}

void fillPagePlaceholders(char* page, std::size_t size, unsigned short instance, const char* version,
                          const std::string& serverAddress)
{
    char number[16];
    std::snprintf(number, sizeof number, "%04d", static_cast<int>(instance));
    writeField(page, size, "idx", 5, std::string(number, 4));

    std::string versionField = version ? version : "";
    // Short versions are right-aligned in 8 characters: "1.2.3" gets three leading spaces.
    if (versionField.size() < 8)
        versionField.insert(0, 8 - versionField.size(), ' ');
    writeField(page, size, "version", 9, versionField);

    std::string serverField = "ws://" + serverAddress;
    // Padded or cut to exactly 40 characters.
    serverField.resize(40, ' ');
    writeField(page, size, "server", 8, serverField);
}

} // namespace UI
} // namespace ZEV
