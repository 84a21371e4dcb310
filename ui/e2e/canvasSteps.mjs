// Steps of the strategy canvas's end-to-end tests: a new environment made in the Explorer, and a
// node added through the "Add node" library.
//   await newEnvironment(page, "Momentum");
//   await addFromLibrary(page, "Relative Strength Index");

/** Makes an environment of that name and waits for its canvas. */
export async function newEnvironment(page, name) {
  await page.getByRole("button", { name: "New environment", exact: true }).first().click();
  const field = page.getByRole("textbox", { name: "New name" });
  await field.fill(name);
  await field.press("Enter");
  await page.locator(".canvas-toolbar").waitFor();
}

/** Adds the node of that label from the library; the library has closed when it answers. */
export async function addFromLibrary(page, label) {
  await page.getByRole("button", { name: "Add node" }).click();
  await page.getByRole("searchbox", { name: "Find a node…" }).fill(label);
  await page.getByRole("button", { name: `+ ${label}`, exact: true }).click();
  await page.locator(".node-library-popover").waitFor({ state: "detached" });
}
