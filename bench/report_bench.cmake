# Report text benchmarks: layout, memo expansion, formatters (the report library alone).
survey_add_bench(report_bench SOURCES report_bench.cpp LIBS report Qt6::Gui)
# The report services of the programs without windows, for benchmarks that run reports.
set(SURVEY_HEADLESS_SERVICES ${PROJECT_SOURCE_DIR}/tests/headless_services.cpp)
# Band engine: the survey template over a generated SQLite query.
survey_add_bench(engine_bench SOURCES engine_bench.cpp ${SURVEY_HEADLESS_SERVICES}
  LIBS engine report_db Qt6::Gui)
# PDF export of the survey pages (a plain program; bench/pdf_export_bench.sh runs it).
add_executable(pdf_export_bench pdf_export_bench.cpp ${SURVEY_HEADLESS_SERVICES})
target_link_libraries(pdf_export_bench PRIVATE engine report_db Qt6::Gui)
survey_program_allocator(pdf_export_bench)  # measured as the programs run
target_include_directories(pdf_export_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(pdf_export_bench PRIVATE SURVEY_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# The four script languages on report objects.
survey_add_bench(language_bench SOURCES language_bench.cpp LIBS engine Qt6::Gui)
# Splitting a long stretching memo over many pages.
survey_add_bench(split_bench SOURCES split_bench.cpp LIBS engine Qt6::Gui)
