#pragma once

#include <variant>

#include "app/core/utils/cubit.h"

struct TablesInitial {};
using TablesState = std::variant<TablesInitial>;

// The controller of the tables screen: its content is a fixed sample, so it
// holds no tables and has nothing to do beyond being there.
class TablesCubit : public StateCubit<TablesState> {
    Q_OBJECT
public:
    using StateCubit::StateCubit;
};
