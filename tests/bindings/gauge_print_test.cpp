// The print function of a described class prints every kind of value its
// getters return: a log of a gauge compares equal with a log of the same
// gauge, and a log where one property changed is reported at that
// property's getter (or within a double's tolerance, is not).
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "basalt/exception.hpp"
#include "basalt/testing.h"
#include "bg_types.hpp"
#include "bindings/bg_gauge.hpp"
#include "bindings_fixture.hpp"
#include "fake_host/fake_host.hpp"
#include "kelcore/autotest.hpp"
#include "kelcore/registry.hpp"
#include "kelcore/test_compare.hpp"
#include "kelcore/test_print.hpp"

namespace {

class GaugePrint : public BindingTest {
protected:
    void SetUp() override {
        BindingTest::SetUp();
        fake_host::Start();
        char pattern[] = "/tmp/kel_gauge_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_gauge.owners = {fake_host::NewObject("BgSpace.BgTagged"),
                          fake_host::NewObject("BgSpace.BgTagged")};
        m_gauge.parts = {&m_part, nullptr};
        m_details = Orv::Kel::Autotest::m_objectDetails;
    }
    void TearDown() override {
        KEL_test_close_output_file();
        Orv::Kel::Autotest::m_objectDetails = m_details;
        for (const char *name : {"master.xml", "new.xml"})
            std::remove((m_dir + "/" + name).c_str());
        rmdir(m_dir.c_str());
        BindingTest::TearDown();
    }

    void Print(const BgGauge &gauge, const char *name) {
        KEL_type_class_s *klass = KEL_lookup_class("BgGauge");
        ASSERT_TRUE(klass != nullptr && klass->test_print_fn != nullptr);
        KEL_test_set_output_file((m_dir + "/" + name).c_str(), 2);
        const BgGauge *slot = &gauge;
        klass->test_print_fn(&slot, "gauge1", 3);
        KEL_test_close_output_file();
    }

    // Empty when the logs of the two gauges compare equal; otherwise the
    // system log of the comparison.
    std::string Differences(const BgGauge &master, const BgGauge &fresh) {
        Print(master, "master.xml");
        Print(fresh, "new.xml");
        basalt_test::ClearSyslog();
        try {
            KEL_test_compare_output((m_dir + "/master.xml").c_str(), (m_dir + "/new.xml").c_str());
        } catch (const Orv::Error::Exception &error) {
            EXPECT_EQ(error.askMessage(), "XML comparison failed");
            return basalt_test::SyslogText();
        }
        return "";
    }

    std::string m_dir;
    BgHandle m_part;
    BgGauge m_gauge;
    Orv::Kel::PrintTestDataOptions::ObjectDetails m_details{};
};

TEST_F(GaugePrint, EveryPropertyIsPrintedAndEachChangeIsReportedAtItsGetter) {
    const struct {
        const char *getter;
        std::function<void(BgGauge &)> change;
        bool reported;
    } cases[] = {
        {"GetLength", [](BgGauge &g) { g.length += 0.0005; }, false}, // within 0.001
        {"GetLength", [](BgGauge &g) { g.length += 0.003; }, true},
        {"GetRatio", [](BgGauge &g) { g.ratio *= 1.004; }, false}, // within 1 %
        {"GetRatio", [](BgGauge &g) { g.ratio *= 1.02; }, true},
        {"GetWidth", [](BgGauge &g) { g.width += 0.0005; }, true}, // no tolerance given
        {"GetVisible", [](BgGauge &g) { g.visible = false; }, true},
        {"GetCounts", [](BgGauge &g) { g.counts[1] = 5; }, true},
        {"GetCounts", [](BgGauge &g) { g.counts.push_back(4); }, true},
        {"GetLengths", [](BgGauge &g) { g.lengths[0] += 0.0005; }, false},
        {"GetLengths", [](BgGauge &g) { g.lengths[0] += 0.003; }, true},
        {"GetFlags", [](BgGauge &g) { g.flags[1] = true; }, true},
        {"GetLabels", [](BgGauge &g) { g.labels[0] = "right"; }, true},
        {"GetOwners", [](BgGauge &g) { g.owners.pop_back(); }, true},
        // Objects are tolerated as object values are: which one, even null
        // or not, is an identity that may change on replay; how many is not.
        {"GetParts", [](BgGauge &g) { g.parts[1] = g.parts[0]; }, false},
        {"GetParts", [](BgGauge &g) { g.parts.push_back(nullptr); }, true},
    };
    EXPECT_EQ(Differences(m_gauge, m_gauge), "");
    for (const auto &c : cases) {
        BgGauge changed = m_gauge;
        c.change(changed);
        const std::string report = Differences(m_gauge, changed);
        if (!c.reported) {
            EXPECT_EQ(report, "") << c.getter;
            continue;
        }
        EXPECT_NE(report.find("<method name=\"" + std::string(c.getter) + "\""), std::string::npos)
            << c.getter << "\n"
            << report;
    }
}

// With objects' details asked for, arrays of objects print each object in
// full; the log still compares equal with itself and a missing object is
// reported.
TEST_F(GaugePrint, ArraysOfObjectsPrintedInFull) {
    Orv::Kel::Autotest::m_objectDetails = Orv::Kel::PrintTestDataOptions::InFull;
    EXPECT_EQ(Differences(m_gauge, m_gauge), "");
    BgGauge fewer = m_gauge;
    fewer.owners.pop_back();
    EXPECT_NE(Differences(m_gauge, fewer).find("<method name=\"GetOwners\""), std::string::npos);
}

} // namespace
