#include "ui/rates_window.h"

#include <QAbstractItemView>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <new>

#include "common/operation_phrases.h"
#include "files/rates_file.h"
#include "model/duct.h"
#include "model/number_text.h"
#include "ui/dialogs.h"
#include "ui/file_paths.h"
#include "ui/out_of_memory.h"
#include "ui/qt_text.h"
#include "ui/screen_fit.h"
#include "ui/table_look.h"
#include "ui/validators.h"
#include "ui/window_keys.h"

namespace sarvik {
namespace {

// Cells of rates take number text of zero or more as they are typed, as the form's entries do; the first
// column (the gauge, type or tag) and the insulation's kind are not edited as numbers.
class RateDelegate final : public QStyledItemDelegate {
public:
    RateDelegate(QObject* parent, int text_column) : QStyledItemDelegate(parent), text_column_(text_column) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (line != nullptr && index.column() != text_column_) {
            line->setValidator(new EntryValidator("", line));
        }
        return editor;
    }

private:
    int text_column_;
};

QLineEdit* rate_entry(QWidget* parent, const QString& name) {
    auto* e = new QLineEdit(parent);
    e->setValidator(new EntryValidator("", e));
    e->setAccessibleName(name);
    e->setMaximumWidth(160);
    return e;
}

QTableWidget* rate_table(QWidget* parent, const QString& name, const QStringList& headings, int text_column) {
    auto* t = new QTableWidget(parent);
    t->setAccessibleName(name);
    t->setColumnCount(static_cast<int>(headings.size()));
    t->setHorizontalHeaderLabels(headings);
    t->verticalHeader()->setVisible(false);
    apply_table_look(t);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    t->setEditTriggers(QAbstractItemView::AllEditTriggers);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setItemDelegate(new RateDelegate(t, text_column));
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    return t;
}

QString number_text(const ExactDecimal& v) {
    return to_qstring(v.text());
}

// A rate as entered: empty is none; otherwise number text of a finite value of zero or more.
Result<std::optional<ExactDecimal>> read_rate(const QString& text, const std::string& path) {
    const std::string t = to_std(text.trimmed());
    if (t.empty()) {
        return std::optional<ExactDecimal>();
    }
    auto v = parse_number_text(t);
    if (!v || !std::isfinite(*v) || *v < 0) {
        return make_error("rates: " + path + " must be a number ≥ 0");
    }
    return std::optional<ExactDecimal>(ExactDecimal::of_shortest(*v == 0 ? 0.0 : *v));
}

QString cell_text(const QTableWidget* t, int row, int col) {
    const QTableWidgetItem* item = t->item(row, col);
    return item != nullptr ? item->text() : QString();
}

void set_row(QTableWidget* t, int row, const QStringList& cells) {
    for (int c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        if (c == 0) {
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);  // the row's gauge, type or tag
        }
        t->setItem(row, c, item);
    }
}

template <class T>
const T* keyed(const KeyedRates<T>& rates, const std::string& key) {
    for (auto it = rates.rbegin(); it != rates.rend(); ++it) {
        if (it->first == key) {
            return &it->second;
        }
    }
    return nullptr;
}

// The keys of the rows: those offered first, then the rates' own that are not among them.
template <class T>
std::vector<std::string> row_keys(std::vector<std::string> offered, const KeyedRates<T>& rates) {
    for (const auto& [key, value] : rates) {
        if (std::find(offered.begin(), offered.end(), key) == offered.end()) {
            offered.push_back(key);
        }
    }
    return offered;
}

}  // namespace

RatesWindow::RatesWindow(QWidget* parent, Dialogs& dialogs, RatesSource source)
    : QWidget(parent, Qt::Window), dialogs_(dialogs), source_(std::move(source)) {
    setWindowTitle("Rates");
    auto* root = new QVBoxLayout(this);

    auto* bar = new QHBoxLayout;
    root->addLayout(bar);
    auto* currency_label = new QLabel("&Currency:", this);
    bar->addWidget(currency_label);
    currency_entry = new QLineEdit(this);
    currency_entry->setObjectName("currency_entry");
    currency_entry->setAccessibleName("Currency");
    currency_entry->setMaximumWidth(100);
    currency_label->setBuddy(currency_entry);
    bar->addWidget(currency_entry);
    bar->addStretch(1);
    import_btn = new QPushButton("Import Rates…", this);
    style_button(import_btn, "#1f538d");
    bar->addWidget(import_btn);
    export_btn = new QPushButton("Export Rates…", this);
    style_button(export_btn, "#27ae60");
    bar->addWidget(export_btn);
    remove_btn = new QPushButton("Remove Rates", this);
    style_button(remove_btn, "#c0392b");
    bar->addWidget(remove_btn);

    tabs = new QTabWidget(this);
    tabs->setObjectName("rates_tabs");
    root->addWidget(tabs, 1);

    auto* material = new QWidget(tabs);
    auto* material_box = new QVBoxLayout(material);
    auto* material_form = new QFormLayout;
    default_entry = rate_entry(material, "Default price per kg");
    default_entry->setObjectName("default_entry");
    material_form->addRow("&Default price per kg:", default_entry);
    material_box->addLayout(material_form);
    gauge_tree =
        rate_table(material, "Price per kg by gauge", {"Gauge", "Price per kg (empty: the default)"}, 0);
    gauge_tree->setObjectName("gauge_tree");
    material_box->addWidget(gauge_tree, 1);
    tabs->addTab(material, "&Material");

    auto* labour = new QWidget(tabs);
    auto* labour_box = new QVBoxLayout(labour);
    auto* labour_form = new QFormLayout;
    shop_entry = rate_entry(labour, "Shop rate per hour");
    shop_entry->setObjectName("shop_entry");
    field_entry = rate_entry(labour, "Field rate per hour");
    field_entry->setObjectName("field_entry");
    labour_form->addRow("&Shop rate per hour:", shop_entry);
    labour_form->addRow("&Field rate per hour:", field_entry);
    labour_box->addLayout(labour_form);
    labour_tree = rate_table(labour, "Labour hours by duct type",
                             {"Duct Type", "Fabrication h per piece", "Fabrication h per m²",
                              "Installation h per piece", "Installation h per m²"},
                             0);
    labour_tree->setObjectName("labour_tree");
    labour_box->addWidget(labour_tree, 1);
    tabs->addTab(labour, "&Labour");

    auto* accessories = new QWidget(tabs);
    auto* accessories_box = new QVBoxLayout(accessories);
    accessories_tree = rate_table(accessories, "Accessories by duct type",
                                  {"Duct Type", "Per piece", "Per m²", "Per m of Length"}, 0);
    accessories_tree->setObjectName("accessories_tree");
    accessories_box->addWidget(accessories_tree, 1);
    tabs->addTab(accessories, "&Accessories");

    auto* insulation = new QWidget(tabs);
    auto* insulation_box = new QVBoxLayout(insulation);
    insulation_tree = rate_table(insulation, "Insulation by unit tag",
                                 {"Unit Tag", "Kind (wrap or liner; empty: none)", "Per m²"}, 1);
    insulation_tree->setObjectName("insulation_tree");
    insulation_box->addWidget(insulation_tree, 1);
    tabs->addTab(insulation, "&Insulation");

    auto* markup = new QWidget(tabs);
    auto* markup_form = new QFormLayout(markup);
    overhead_entry = rate_entry(markup, "Overhead %");
    overhead_entry->setObjectName("overhead_entry");
    profit_entry = rate_entry(markup, "Profit %");
    profit_entry->setObjectName("profit_entry");
    tax_entry = rate_entry(markup, "Tax %");
    tax_entry->setObjectName("tax_entry");
    markup_form->addRow("&Overhead % (of the subtotal):", overhead_entry);
    markup_form->addRow("&Profit % (of subtotal and overhead):", profit_entry);
    markup_form->addRow("&Tax % (of material, accessories and insulation):", tax_entry);
    tabs->addTab(markup, "Mar&kup");

    status_lbl = new QLabel(this);
    status_lbl->setObjectName("rates_status_lbl");
    status_lbl->setWordWrap(true);
    root->addWidget(status_lbl);

    for (QLineEdit* e :
         {currency_entry, default_entry, shop_entry, field_entry, overhead_entry, profit_entry, tax_entry}) {
        connect(e, &QLineEdit::editingFinished, this, [this] { apply(); });
    }
    for (QTableWidget* t : {gauge_tree, labour_tree, accessories_tree, insulation_tree}) {
        // Taken once the edit has returned: the refresh after a refused rate replaces the cell's item.
        connect(t, &QTableWidget::itemChanged, this, [this](QTableWidgetItem*) {
            if (!filling_) {
                QMetaObject::invokeMethod(
                    this, [this] { apply(); }, Qt::QueuedConnection);
            }
        });
    }
    connect(import_btn, &QPushButton::clicked, this, [this] { import_rates(); });
    connect(export_btn, &QPushButton::clicked, this, [this] { export_rates(); });
    connect(remove_btn, &QPushButton::clicked, this, [this] { remove_rates(); });
    add_window_keys(this, source_.undo, source_.redo);
    refresh();
    currency_entry->setFocus();
    // 900 x 520 where the screen has room, else the screen's available area; the tables scroll.
    new ScreenFit(this, QSize(900, 520));
}

RatesWindow::~RatesWindow() {
    // The fields lose the focus as the window goes: that is no entry.
    for (QLineEdit* e :
         {currency_entry, default_entry, shop_entry, field_entry, overhead_entry, profit_entry, tax_entry}) {
        disconnect(e, nullptr, this, nullptr);
    }
}

void RatesWindow::refresh() {
    filling_ = true;
    const JobRates* job = source_.rates();
    const Rates r = job != nullptr ? job->rates() : Rates{};
    auto put = [](QLineEdit* e, const QString& text) {
        QSignalBlocker quiet(e);
        set_program_text(e, text);
    };
    put(currency_entry, to_qstring(r.currency));
    put(default_entry, number_text(r.material_default));
    put(shop_entry, number_text(r.shop_rate));
    put(field_entry, number_text(r.field_rate));
    put(overhead_entry, number_text(r.overhead_pct));
    put(profit_entry, number_text(r.profit_pct));
    put(tax_entry, number_text(r.tax_pct));

    const std::vector<std::string> gauges = row_keys(source_.gauges(), r.material_by_gauge);
    gauge_tree->setRowCount(static_cast<int>(gauges.size()));
    for (std::size_t i = 0; i < gauges.size(); ++i) {
        const ExactDecimal* own = keyed(r.material_by_gauge, gauges[i]);
        set_row(gauge_tree, static_cast<int>(i),
                {to_qstring(gauges[i]), own != nullptr ? number_text(*own) : QString()});
    }
    std::vector<std::string> types;
    for (const DuctType& t : DUCT_TYPES) {
        types.emplace_back(t.name);
    }
    const std::vector<std::string> labour_types = row_keys(types, r.labour_by_type);
    labour_tree->setRowCount(static_cast<int>(labour_types.size()));
    for (std::size_t i = 0; i < labour_types.size(); ++i) {
        const LabourRates* l = keyed(r.labour_by_type, labour_types[i]);
        auto n = [&](const ExactDecimal LabourRates::*f) {
            return l != nullptr ? number_text(l->*f) : QString();
        };
        set_row(labour_tree, static_cast<int>(i),
                {to_qstring(labour_types[i]), n(&LabourRates::fab_per_piece), n(&LabourRates::fab_per_m2),
                 n(&LabourRates::install_per_piece), n(&LabourRates::install_per_m2)});
    }
    const std::vector<std::string> accessory_types = row_keys(types, r.accessories_by_type);
    accessories_tree->setRowCount(static_cast<int>(accessory_types.size()));
    for (std::size_t i = 0; i < accessory_types.size(); ++i) {
        const AccessoryRates* a = keyed(r.accessories_by_type, accessory_types[i]);
        auto n = [&](const ExactDecimal AccessoryRates::*f) {
            return a != nullptr ? number_text(a->*f) : QString();
        };
        set_row(accessories_tree, static_cast<int>(i),
                {to_qstring(accessory_types[i]), n(&AccessoryRates::per_piece), n(&AccessoryRates::per_m2),
                 n(&AccessoryRates::per_m)});
    }
    const std::vector<std::string> tags = row_keys(source_.tags(), r.insulation_by_tag);
    insulation_tree->setRowCount(static_cast<int>(tags.size()));
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const InsulationRate* ins = keyed(r.insulation_by_tag, tags[i]);
        set_row(insulation_tree, static_cast<int>(i),
                {to_qstring(tags[i]), ins != nullptr ? to_qstring(ins->kind) : QString(),
                 ins != nullptr ? number_text(ins->per_m2) : QString()});
    }
    export_btn->setEnabled(job != nullptr);
    remove_btn->setEnabled(job != nullptr);
    status_lbl->setText(job != nullptr
                            ? QString("Each rate is taken when it is entered; Ctrl+Z takes a change back, "
                                      "Ctrl+B shows the bid.")
                            : QString("The job has no rates yet: the first rate entered gives it "
                                      "rates, every other one 0."));
    filling_ = false;
}

Result<Rates> RatesWindow::entered_rates() const {
    Rates r;
    r.currency = to_std(currency_entry->text().trimmed());
    struct Scalar {
        QLineEdit* entry;
        const char* path;
        ExactDecimal* into;
    };
    for (const Scalar& s : {Scalar{default_entry, "material_per_kg.default", &r.material_default},
                            Scalar{shop_entry, "labour.shop_rate", &r.shop_rate},
                            Scalar{field_entry, "labour.field_rate", &r.field_rate},
                            Scalar{overhead_entry, "markup.overhead_pct", &r.overhead_pct},
                            Scalar{profit_entry, "markup.profit_pct", &r.profit_pct},
                            Scalar{tax_entry, "markup.tax_pct", &r.tax_pct}}) {
        auto v = read_rate(s.entry->text(), s.path);
        if (!v) {
            return Error{v.error()};
        }
        *s.into = v->value_or(ExactDecimal());
    }
    for (int row = 0; row < gauge_tree->rowCount(); ++row) {
        const std::string gauge = to_std(cell_text(gauge_tree, row, 0));
        auto v = read_rate(cell_text(gauge_tree, row, 1), "material_per_kg.by_gauge." + gauge);
        if (!v) {
            return Error{v.error()};
        }
        if (*v) {
            r.material_by_gauge.emplace_back(gauge, **v);
        }
    }
    // A type's or tag's row counts when any of its rates is entered; the others of the row are then 0.
    auto read_row = [](const QTableWidget* t, int row, const std::string& path,
                       const std::vector<std::pair<int, const char*>>& columns,
                       std::vector<ExactDecimal*> into) -> Result<bool> {
        bool any = false;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            auto v = read_rate(cell_text(t, row, columns[i].first), path + "." + columns[i].second);
            if (!v) {
                return Error{v.error()};
            }
            any = any || v->has_value();
            *into[i] = v->value_or(ExactDecimal());
        }
        return any;
    };
    for (int row = 0; row < labour_tree->rowCount(); ++row) {
        const std::string type = to_std(cell_text(labour_tree, row, 0));
        LabourRates l;
        auto any = read_row(
            labour_tree, row, "labour.by_type." + type,
            {{1, "fab_per_piece"}, {2, "fab_per_m2"}, {3, "install_per_piece"}, {4, "install_per_m2"}},
            {&l.fab_per_piece, &l.fab_per_m2, &l.install_per_piece, &l.install_per_m2});
        if (!any) {
            return Error{any.error()};
        }
        if (*any) {
            r.labour_by_type.emplace_back(type, l);
        }
    }
    for (int row = 0; row < accessories_tree->rowCount(); ++row) {
        const std::string type = to_std(cell_text(accessories_tree, row, 0));
        AccessoryRates a;
        auto any =
            read_row(accessories_tree, row, "accessories.by_type." + type,
                     {{1, "per_piece"}, {2, "per_m2"}, {3, "per_m"}}, {&a.per_piece, &a.per_m2, &a.per_m});
        if (!any) {
            return Error{any.error()};
        }
        if (*any) {
            r.accessories_by_type.emplace_back(type, a);
        }
    }
    for (int row = 0; row < insulation_tree->rowCount(); ++row) {
        const std::string tag = to_std(cell_text(insulation_tree, row, 0));
        const std::string kind = to_std(cell_text(insulation_tree, row, 1).trimmed().toLower());
        const std::string path = "insulation.by_tag." + tag;
        InsulationRate ins;
        auto any = read_row(insulation_tree, row, path, {{2, "per_m2"}}, {&ins.per_m2});
        if (!any) {
            return Error{any.error()};
        }
        if (kind.empty() && !*any) {
            continue;
        }
        if (kind != "wrap" && kind != "liner") {
            return make_error("rates: " + path + ".kind must be \"wrap\" or \"liner\"");
        }
        ins.kind = kind;
        r.insulation_by_tag.emplace_back(tag, ins);
    }
    return r;
}

bool RatesWindow::apply() {
    // The error box takes the focus from the field, which ends its editing once more: that second end
    // is no entry of its own.
    if (filling_ || applying_) {
        return true;
    }
    applying_ = true;
    bool ok = true;
    run_action(this, dialogs_, to_qstring(operation_phrase(Operation::save_rates)) + ": ", [&] {
        auto entered = entered_rates();
        if (!entered) {
            ok = false;
            refresh();  // the job's rates shown again before the box says why
            dialogs_.error(this, "Error", to_qstring(entered.error()));
            return;
        }
        const JobRates* job = source_.rates();
        if (job != nullptr ? job->rates() == *entered : *entered == Rates{}) {
            return;  // nothing changed: no step
        }
        source_.set_rates(JobRates::of(std::move(*entered)));
    });
    applying_ = false;
    return ok;
}

void RatesWindow::import_rates() {
    const QString failed = to_qstring(operation_phrase(Operation::load_rates)) + ": ";
    run_action(this, dialogs_, failed, [&] {
        auto path = dialogs_.open_file(this, {"Sarvik Rates", "*.sarvik-rates", "", ""});
        if (!path) {
            return;
        }
        auto loaded = load_rates_file(to_path(*path));
        if (!loaded) {
            dialogs_.error(this, "Error", failed + to_qstring(loaded.error()));
            return;
        }
        source_.set_rates(std::move(*loaded));
        dialogs_.information(this, "Success", "Rates Imported Successfully");
    });
}

void RatesWindow::export_rates() {
    const QString failed = to_qstring(operation_phrase(Operation::save_rates)) + ": ";
    run_action(this, dialogs_, failed, [&] {
        const JobRates* job = source_.rates();
        if (job == nullptr) {
            return;
        }
        auto path = dialogs_.save_file(
            this, {"Sarvik Rates", "*.sarvik-rates", "sarvik-rates", "Sarvik Rates.sarvik-rates"});
        if (!path) {
            return;
        }
        if (auto saved = save_rates_file(to_path(*path), *job); !saved) {
            dialogs_.error(this, "Error", failed + to_qstring(saved.error()));
            return;
        }
        dialogs_.information(this, "Success", "Rates Exported Successfully");
    });
}

void RatesWindow::remove_rates() {
    if (source_.rates() != nullptr) {
        source_.set_rates(std::nullopt);
    }
}

}  // namespace sarvik
