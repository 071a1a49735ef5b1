#pragma once
// The command "Associate file types (trc, log and act)": makes this program the opener of the
// three file types for the current user (update/FileTypeAccess.h) with the icons the program
// carries, and records "FileAssociation" = 1 in "Settings" whatever the outcome, so that the
// first-start association is not retried. The outcome comes back for the caller to tell; the
// message-bar text for it is made here.

#include "FileTypeAccess.h"
#include "MessageBar.h"

namespace Ulka::Shell {

class CProfile;

Update::TAssociation AssociateFileTypes(CProfile& profile);
// What the message bar says about an outcome: the types and where their defaults are, or the
// first file that could not be written and why.
TMessage DescribeAssociation(const Update::TAssociation& outcome);
// The first start of a user profile (no "FileAssociation" yet) associates; later ones do not.
void AssociateFileTypesOnFirstStart(CProfile& profile);

}  // namespace Ulka::Shell
