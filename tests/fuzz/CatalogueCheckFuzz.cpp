// The catalogue check followed by the catalogue loader, as the program loads a .mo file: whatever
// the check lets through, the loader must take or refuse without reading outside it.
#include <cstddef>
#include <cstdint>
#include <locale>
#include <string>
#include <vector>

#include <boost/locale/gnu_gettext.hpp>
#include <boost/locale/message.hpp>

#include "platform/Translation.h"

namespace {

std::vector<char> input;

std::vector<char> Checked(const std::string& /*fileName*/, const std::string& /*encoding*/)
{
    return platform::CheckedCatalogue(input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    input.assign(data, data + size);
    boost::locale::gnu_gettext::messages_info info;
    info.language = "xx";
    info.encoding = "UTF-8";
    info.paths.push_back("locale");
    info.domains.emplace_back("default");
    info.callback = Checked;
    try {
        const std::locale catalogues(std::locale::classic(),
                                     boost::locale::gnu_gettext::create_messages_facet<char>(info));
        const auto& catalogue = std::use_facet<boost::locale::message_format<char>>(catalogues);
        const int id = catalogue.domain("default");
        if (id < 0)
            return 0;
        for (const char* key : {"Save", "Install", "\"%s\" saved.", "a"}) {
            const char* text = catalogue.get(id, nullptr, key);
            if (text != nullptr) {
                volatile std::size_t length = std::char_traits<char>::length(text);
                (void)length;
            }
        }
    } catch (const std::exception&) {
        // A catalogue the loader refuses leaves the texts untranslated (Translate catches the same).
    }
    return 0;
}
