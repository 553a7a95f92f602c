// SPDX-License-Identifier: MIT
#include "app/start.h"

int main(int argc, char** argv) {
  // No window callback, unlike the start-up probe; Start's result is the exit status.
  return lanvik::app::Start(argc, argv);
}
