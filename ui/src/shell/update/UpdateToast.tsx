/** Place of the update notice; it shows nothing until the updater's page work fills it. */
export function UpdateToast() {
  return null;
}
