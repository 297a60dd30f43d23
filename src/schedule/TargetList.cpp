/*
 * Splits and joins comma target lists without trimming or quoting, so joining a split list gives
 * back the text except for one trailing comma, which splitting drops.
 */
#include "schedule/TargetList.h"

namespace zelmora {

std::vector<std::string> SplitTargetList(const std::string& list)
{
    std::vector<std::string> elements;
    size_t start = 0;
    while (start < list.size()) {
        const size_t comma = list.find(',', start);
        if (comma == std::string::npos) {
            elements.push_back(list.substr(start));
            break;
        }
        elements.push_back(list.substr(start, comma - start));
        // "1,,2" gives "1", "" and "2", because empty elements between commas are kept.
        start = comma + 1;
    }
    return elements;
}

std::string JoinTargetList(const std::vector<std::string>& elements)
{
    std::string list;
    for (size_t index = 0; index < elements.size(); ++index) {
        if (index > 0)
            list += ',';
        list += elements[index];
    }
    return list;
}

} // namespace zelmora
