// The pictures of a quarvel-cli run: each group's null distributions (--plot)
// and the groups' activity over the day (--plot-activity), as the bytes of the
// file each goes to. Qt draws them, on the main thread only.
#pragma once

#include "cli/GroupStats.h"
#include "cli/Groups.h"

#include <string>
#include <vector>

// The null distributions of a group's run, titled Title or, when that is
// empty, by the group's subject, shape and null model; the species' names, if
// any, below.
std::string NullPicture(const TGroup& Group, const TGroupRun& Run, const std::string& Title);

// The activity profiles of the groups, each row as its shares of the day in
// percent; Several gives each panel its group's label.
std::string ActivityPicture(const std::string& File, const std::string& Title, const std::vector<TGroup>& Groups,
                            bool Several);

// "Activity over the day in " Subject.
std::string ActivityTitle(const std::string& Subject);
