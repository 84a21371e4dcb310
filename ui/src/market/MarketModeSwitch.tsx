/** Place of the switch between the Pairs and World data views of the Market workspace. */
export function MarketModeSwitch() {
  return null;
}
