/*
 * Forwards the program's network activity calls (init, on and off) to the library's network
 * activity indicator.
 */
#include "promo/networkactivityindicator.h"

#include "ksx/ksxnetworkactivityindicator.h"

void NetworkActivityIndicator::init()
{
    KsxNetworkActivityIndicator::init();
}

void NetworkActivityIndicator::on()
{
    KsxNetworkActivityIndicator::on();
}

void NetworkActivityIndicator::off()
{
    KsxNetworkActivityIndicator::off();
}
