// scope-keeper's usage text (`scope-keeper --help`).
#pragma once

#include <string_view>

namespace scope {

inline constexpr std::string_view kUsageText = R"usage(usage: scope-keeper create PATH
       scope-keeper resolve BOOKMARK
       scope-keeper identity DEV/INO
       scope-keeper move-exclusive SOURCE DESTINATION
       scope-keeper --help

Keeps track of a project folder on disk, on the real file system:
  create          prints a bookmark of PATH: base64 text and one newline
  resolve         prints the path where the bookmarked item is now (no newline)
  identity        prints the path of the item whose volume number (st_dev) and file number
                  (st_ino) are DEV and INO, in decimal, e.g. 2049/1311 (no newline)
  move-exclusive  renames SOURCE to DESTINATION only while nothing exists at DESTINATION

Exit status:
  0      done
  1      the lookup or the bookmark failed; nothing printed
  2      a wrong call: a word count other than 3 or 4, an unknown verb, BOOKMARK not base64,
         DEV/INO not two decimal numbers; nothing printed (this text only for --help)
  errno  move-exclusive: the rename's errno (17 EEXIST: DESTINATION exists; 2 ENOENT: no
         SOURCE), its text on standard error (no newline)

Example:
  scope-keeper resolve "$(scope-keeper create ~/Projects/site)"
  scope-keeper identity "$(stat -c %d/%i ~/Projects/site)"
  scope-keeper move-exclusive ~/Projects/site ~/Projects/site-old
)usage";

}  // namespace scope
