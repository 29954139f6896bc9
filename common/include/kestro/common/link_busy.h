#pragma once
// What a call of the device link returns, at once and without touching a port, while another call
// owns the link (a learning still waiting for its code, a held IR send): one value for the link
// library and every program that calls it.
constexpr int kLinkBusy = 4;
