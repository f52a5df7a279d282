// Names are cased by the ASCII rules whatever locale the host runs in: in a
// single-byte locale the C library takes the bytes of a UTF-8 name for
// letters of its own and would change or strip them.
#include <gtest/gtest.h>

#include <clocale>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <string>

#include "engine/journal/languages/cpp_language.hpp"
#include "kelcore/vh_helper.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace {


// "É" in UTF-8: in ISO-8859-1 its first byte reads as the capital "Ã".
#define E_ACUTE "\xC3\x89"

struct NameCase {
    const char *name;
    std::function<std::string()> cased;
    std::string expected;
};

const NameCase kNames[] = {
    {"CppSetterOfAPropertyWhoseThirdByteIsNotAnAsciiCapital",
     [] { return std::string(kel_property_setter_base("Is" E_ACUTE "tat")); }, "Is" E_ACUTE "tat"},
    {"CppSetterOfAnIsProperty", [] { return std::string(kel_property_setter_base("IsShown")); },
     "Shown"},
    {"HelperNamespaceOfANonAsciiClass",
     [] {
         static VhHelper helper(E_ACUTE "bauche.Forme", nullptr);
         const VhHelperMap::NamespaceSet &set = VhHelperMap::GetNamespaceSet();
         return std::string(set.count("qx_" E_ACUTE "bauche") != 0 ? "qx_" E_ACUTE "bauche"
                                                                   : "not found");
     },
     "qx_" E_ACUTE "bauche"},
    {"HelperNamespaceOfAnAsciiClass",
     [] {
         static VhHelper helper("Sketch.Group.Line", nullptr);
         const VhHelperMap::NamespaceSet &set = VhHelperMap::GetNamespaceSet();
         return std::string(set.count("qx_sketch_group") != 0 ? "qx_sketch_group" : "not found");
     },
     "qx_sketch_group"},
};

TEST(NameCase, FollowsAsciiRulesInASingleByteLocale) {
    TempDir locales;
    const std::string made = locales.file("en_US.ISO-8859-1");
    const std::string command = "localedef -i en_US -f ISO-8859-1 '" + made + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "no ISO-8859-1 locale could be made (localedef and the locale sources)";
    for (const NameCase &c : kNames) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kel_test::RunInChild([&]() -> std::string {
                      setenv("LOCPATH", locales.path().c_str(), 1);
                      if (std::setlocale(LC_ALL, "en_US.ISO-8859-1") == nullptr)
                          return "the locale could not be set";
                      if (!std::isupper(0xC3))
                          return "the locale does not take the byte for a capital";
                      const std::string cased = c.cased();
                      return cased == c.expected ? "" : "cased as " + cased;
                  }),
                  "");
    }
}

} // namespace
