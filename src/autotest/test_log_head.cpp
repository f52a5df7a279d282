// The head of an XML test log: the declaration, the META comments that say
// where and when the log was made, the history banner and the document
// element.
#include <string>

#include "autotest/test_log_stream.hpp"
#include "basalt/clock.h"
#include "basalt/settings.h"
#include "basalt/sm.h"

namespace Orv {
namespace Kel {
namespace internal {

namespace {

const char kel_banner_rule[] =
    "=====================================================================";
const char kel_banner_columns[] =
    "   Date      Name                    Description of Change           ";

// One META line: the label is already padded so that the value starts in
// column 26; a missing value leaves the bare label.
void kel_write_meta(FILE *stream, const char *padded_label, const char *value)
{
    std::string line = padded_label;
    if (value) {
        line += value;
    } else {
        line.erase(line.find_last_not_of(' ') + 1);
    }
    kel_write_comment(stream, line.c_str());
}

std::string kel_text(const char *text) { return text ? text : ""; }

} // namespace

void kel_write_log_head(FILE *stream)
{
    kel_put(stream, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");

    CLOCK_decoded_time_t now;
    CLOCK_local_decoded_time(&now);
    char *date = CLOCK_get_date_string(&now, false);
    kel_write_meta(stream, "META Date/time created:  ", date ? date : "");
    SM_free(date);
    kel_write_meta(stream, "META Created by:         ", kel_text(MACH_ask_username()).c_str());
    kel_write_meta(stream, "META Node name:          ", kel_text(MACH_ask_nodename()).c_str());
    const std::string os = kel_text(MACH_ask_os_name()) + " " + kel_text(MACH_ask_os_version());
    kel_write_meta(stream, "META Operating system:   ", os.c_str());
    kel_write_meta(stream, "META QX version:         ", kel_text(ENV_ask_version_string()).c_str());
    kel_write_meta(stream, "META QX patch text:      ", kel_text(ZY_ask_patch_text()).c_str());
    kel_write_meta(stream, "META Build label:        ", ENV_translate_variable("ZYII_BUILD_LABEL"));
    kel_write_meta(stream, "META DMS client:         ", ENV_translate_variable("DMS_CLIENT"));

    kel_write_comment(stream, kel_banner_rule);
    kel_write_comment(stream, kel_banner_columns);
    kel_write_comment(stream, "$HISTORY$");
    kel_write_comment(stream, kel_banner_rule);

    kel_put(stream, "<document>\n");
}

} // namespace internal
} // namespace Kel
} // namespace Orv
