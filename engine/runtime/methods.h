// The five built-in integration methods (cdecl, as PLUGIN_IMETH records call them).
#pragma once

#include "engine/plugin.h"

void euler_step(IntegrationRecord* r);
void rk2_step(IntegrationRecord* r);
void rk4_step(IntegrationRecord* r);
double auto_step(IntegrationRecord* r, double* next_h);
double rosenbrock_step(IntegrationRecord* r, double* next_h);
