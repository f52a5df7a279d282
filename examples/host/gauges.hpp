// The example host's own model: a session object and gauges, each an object
// of the platform's object manager (the library knows an object only by its
// tag and asks it for its journal class name), and what the host keeps about
// each gauge. An undo model of numbered marks tells the redo journal each
// step, as a host must.
#ifndef EXAMPLE_HOST_GAUGES_HPP
#define EXAMPLE_HOST_GAUGES_HPP

#include <string>

namespace host {

// The session object ("theSession" in journals); made on first use.
unsigned Session();

// What the host keeps about a gauge; null for a tag that is no live gauge.
struct Gauge {
    std::string name;
    double reading = 0;
};
const Gauge *FindGauge(unsigned tag);
// The newest live gauge of that name; 0 when there is none.
unsigned GaugeNamed(const std::string &name);
// A gauge the host made before any journal: the session holds it under the
// sid given (its name in the session), which a journal finds it by.
unsigned NewGaugeInSession(const std::string &name, double reading, const std::string &sid);
// Renames a gauge without a recorded call (as the host's own commands do).
void Rename(unsigned tag, const std::string &name);

// Installs the modeling, undo and update hooks the library asks.
void InstallHooks();

// Undo marks: a mark remembers the gauges made so far; undoing to it deletes
// those made since. Redo is switched on for every command.
void StartRedo();
int SetUndoMark();
void UndoToMark(int mark);

} // namespace host

#endif
