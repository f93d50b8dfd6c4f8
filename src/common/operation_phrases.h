// The operations whose failures are reported and the phrase that opens each report, so the window's error
// boxes and sarvik-cli's error lines name an operation in the same words: "{phrase}: {error}".
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace sarvik {

enum class Operation {
    load_project,
    auto_load_project,
    save_project,
    export_csv,
    export_pdf,
    export_xlsx,
    import_rows,
    paste_rows,
    update_table,
    update,
    explain,
    material_list,
    undo,
    redo,
    show_calculation,
    open_material_list,
    load_rates,
    save_rates,
    bid,
    export_bid_csv,
    export_bid_pdf,
    calculate,
    duplicate_row,
    delete_selected,
    clear_table,
    edit_schedule,
    rename_project,
};

inline constexpr std::array<std::string_view, 27> OPERATION_PHRASES = {
    "Failed to load project",
    "Failed to auto-load project",
    "Failed to save project",
    "Failed to export CSV",
    "Failed to export PDF",
    "Failed to export XLSX",
    "Failed to import rows",
    "Failed to paste rows",
    "Failed to update the table",
    "Update failed",
    "Failed to explain",
    "Failed to make the material list",
    "Failed to undo",
    "Failed to redo",
    "Failed to show the calculation",
    "Failed to open the material list",
    "Failed to load rates",
    "Failed to save rates",
    "Failed to make the bid",
    "Failed to export the bid CSV",
    "Failed to export the bid PDF",
    "Failed to calculate",
    "Failed to duplicate the row",
    "Failed to delete the selected rows",
    "Failed to clear the table",
    "Failed to edit the schedule",
    "Failed to change the project name",
};

constexpr std::string_view operation_phrase(Operation op) {
    return OPERATION_PHRASES[static_cast<std::size_t>(op)];
}

// "Failed to load project: {error}".
inline std::string failure_text(Operation op, std::string_view error) {
    std::string text(operation_phrase(op));
    text += ": ";
    text += error;
    return text;
}

}  // namespace sarvik
