#pragma once

namespace yvn::dev {

struct ServerContext;

// A conversation between demo_customer and vendor_demo with a few quotes and an order, so
// that both sides' quote and order panels show something on a fresh database. Runs once.
bool seedTradeDemoData(ServerContext& context);

} // namespace yvn::dev
