#include "mainwindow/UKivo.h"
