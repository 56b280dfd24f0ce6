// The in-place extension rewrite of capture output paths.
#ifndef QUILLFEN_COMMON_OUTPUT_PATH_H_
#define QUILLFEN_COMMON_OUTPUT_PATH_H_

namespace quillfen {

// Replaces the last four characters of the zero-terminated `path` with `extension` (exactly
// four characters, such as ".wav" or ".mpa") when the path ends in a three-character extension:
// it is longer than four characters, its fourth character from the end is '.', and none of the
// three after that dot is a path separator ('\' or '/'), so the dot belongs to the last path
// component and not to a folder's name. Otherwise the path is left unchanged. The change is
// made in the caller's buffer and the terminating zero stays where it is, so afterwards the
// caller's string names the file that is written.
void RewriteExtension(char* path, const char* extension);

}  // namespace quillfen

#endif  // QUILLFEN_COMMON_OUTPUT_PATH_H_
