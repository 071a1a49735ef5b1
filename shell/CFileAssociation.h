#pragma once
// The command "Associate file types (trc, log and act)": makes this program the opener of the
// three file types for the current user (update/FileTypeAccess.h) with the icons the program
// carries, and records "FileAssociation" = 1 in "Settings" whatever the outcome, so that the
// first-start association is not retried. Nothing is shown.

namespace Ulka::Shell {

class CProfile;

void AssociateFileTypes(CProfile& profile);
// The first start of a user profile (no "FileAssociation" yet) associates; later ones do not.
void AssociateFileTypesOnFirstStart(CProfile& profile);

}  // namespace Ulka::Shell
