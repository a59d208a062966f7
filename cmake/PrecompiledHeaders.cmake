# Precompiled headers: the Qt, QCoro, JSON and GoogleTest headers nearly every
# file includes. Parsing them took about a third of each unit's compile (a
# test program's unit spent 20 of its 35 s in headers). The program's own
# headers stay out, so that changing one rebuilds only the files that include
# it. scripts/check_alone.sh leaves the precompiled header out, so a file
# must still include what it uses.
set(TOVAN_PCH_CORE
  <algorithm> <functional> <map> <memory> <optional> <stdexcept> <string> <utility>
  <variant> <vector>
  <QByteArray> <QDateTime> <QHash> <QList> <QObject> <QPointer> <QSet> <QString>
  <QStringList> <QTimer> <QVariant>
  <QCoroTask> <nlohmann/json.hpp>)
set(TOVAN_PCH_UI ${TOVAN_PCH_CORE}
  <QEvent> <QFrame> <QHBoxLayout> <QLabel> <QLineEdit> <QMouseEvent> <QPainter>
  <QScrollArea> <QVBoxLayout> <QWidget>)
set(TOVAN_PCH_TESTS ${TOVAN_PCH_UI}
  <QApplication> <QSignalSpy> <QTest> <gmock/gmock.h> <gtest/gtest.h>)

# `kind` is CORE, UI or TESTS.
function(tovan_precompile target kind)
  if(TOVAN_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} PRIVATE ${TOVAN_PCH_${kind}})
  endif()
endfunction()

# The targets of one folder built with the same flags share one precompiled
# header rather than each making its own.
function(tovan_precompile_like target from)
  if(TOVAN_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()
