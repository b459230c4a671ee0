/*
 * Splits a request target in one pass from left to right. The three results are cleared first, and
 * parsing stops at the first part that breaks the form, keeping what was stored until then.
 */
#include "shell/PathParser.h"

namespace ZEV {
namespace UI {

void PathParser::parse(const char* target, unsigned long length)
{
    object.clear();
    file.clear();
    query.clear();
    if (target == nullptr || length < 2 || target[0] != '/' || target[1] == '/')
        return;

    unsigned long i = 1;
    while (i < length && target[i] != '/')
        ++i;
    object.assign(target + 1, i - 1);
    // "/a/" therefore yields the object "a" and no file.
    if (i + 1 >= length) // no "/" after the object, or it is the last character
        return;

    const unsigned long fileStart = ++i;
    while (i < length && target[i] != '?' && target[i] != '/')
        ++i;
    file.assign(target + fileStart, i - fileStart);
    if (file.empty() || i >= length)
        return;

    std::string key;
    std::string value;
    bool inValue = false;
    for (++i; i < length; ++i) {
        const char c = target[i];
        if (c == '=') {
            if (inValue)
                return; // a second "=" before the ampersand
            inValue = true;
        } else if (c == '&') {
            if (key.empty())
                return; // an ampersand with no key
            // A repeated key keeps its last value.
            query[key] = value;
            key.clear();
            value.clear();
            inValue = false;
        } else {
            (inValue ? value : key) += c;
        }
    }
    // The last pair has no ampersand to close it and is stored only when both sides are non-empty:
    // "a=1&b=" keeps just a.
    if (!key.empty() && !value.empty())
        query[key] = value;
}

} // namespace UI
} // namespace ZEV
