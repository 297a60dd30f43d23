#pragma once

#include <map>
#include <string>

namespace zelmora {

class ConfigDatabase;

// Names by ID: stations by CustomerNO, groups by GroupID.
using NamesByID = std::map<std::string, std::string>;

// The station and group names as stored; each throws DatabaseError.
NamesByID ReadStationNames(ConfigDatabase& database);
NamesByID ReadGroupNames(ConfigDatabase& database);

// A schedule's target list as the operator reads it: each ID's name, or the
// ID itself where it has no name or no row, so that no target goes unseen.
std::string TargetNamesText(const std::string& ids, const NamesByID& names);

} // namespace zelmora
