#include "app/presentation/samples/controller/tables_cubit.h"
