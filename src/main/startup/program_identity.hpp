#pragma once
// What the program calls itself and the files it looks for by name.

namespace varkon {

inline constexpr const char* project_version_text = "0.2.3";
inline constexpr const char* program_name = "Varkon 3: Vexocast";
inline constexpr const char* program_id = "Varkon3Vexocast";
inline constexpr const char* asset_folder_name = "assets";
// In the current folder (after the asset folder rule), it keeps the data there.
inline constexpr const char* portable_file_name = "portable.txt";
inline constexpr const char* controller_database_file = "vexocontrollerdb.txt";
// The UI's faces come from Debian's fonts-dejavu-core, which the setup script installs; an
// absolute file name is taken as it stands rather than under the asset folder.
inline constexpr const char* primary_font_file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* primary_font_family = "DejaVu Sans";
inline constexpr const char* bold_font_file = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline constexpr const char* texture_pack_content_file = "lumora.json";
inline constexpr const char* texture_pack_container_extension = "lmz";

}  // namespace varkon
