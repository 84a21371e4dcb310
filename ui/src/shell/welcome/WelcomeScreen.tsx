import type { CSSProperties } from "react";
import wordmarkUrl from "../../assets/velmar-wordmark-transparent.png";
import type { ExplorerItem } from "../../shared/explorerItem";
import { EnvironmentIcon } from "../../shared/icons";
import { commandRegistry } from "../commands/commandRegistry";
import { useRegistryRevision } from "../menu/useRegistryRevision";
import { MAX_WELCOME_ENVIRONMENTS, WELCOME_ACTIONS } from "./welcomeActions";
import "./WelcomeScreen.css";

export interface WelcomeScreenProps {
  environments: ExplorerItem[];
  onOpen: (id: string) => void;
}

const enter = (ms: number): CSSProperties => ({ animationDelay: `${ms}ms` });

function StartActions() {
  useRegistryRevision();
  return (
    <section className="welcome-column" aria-labelledby="welcome-start">
      <h2 id="welcome-start">Start</h2>
      {WELCOME_ACTIONS.map(({ commandId, title, subtitle, Icon }, i) => {
        const command = commandRegistry.get(commandId);
        if (!command) return null;
        return (
          <button
            key={commandId}
            type="button"
            className="welcome-action"
            style={enter(80 + 50 * i)}
            disabled={!commandRegistry.available(command)}
            onClick={() => commandRegistry.execute(commandId)}
          >
            <Icon />
            <span className="welcome-action-text">
              <span className="welcome-action-title">{title}</span>
              <span className="welcome-action-subtitle">{subtitle}</span>
            </span>
            {command.shortcuts?.[0] && <kbd className="welcome-hint">{command.shortcuts[0]}</kbd>}
          </button>
        );
      })}
    </section>
  );
}

function EnvironmentList({ environments, onOpen }: WelcomeScreenProps) {
  const shown = environments.slice(0, MAX_WELCOME_ENVIRONMENTS);
  const more = environments.length - shown.length;
  return (
    <section className="welcome-column" aria-labelledby="welcome-environments">
      <h2 id="welcome-environments">Environments</h2>
      {shown.length === 0 && <p className="welcome-empty">No environments yet. Create one to start.</p>}
      {shown.map((item, i) => (
        <button key={item.id} type="button" className="welcome-environment" style={enter(120 + 40 * i)} onClick={() => onOpen(item.id)}>
          <EnvironmentIcon />
          <span className="welcome-environment-name">{item.name}</span>
        </button>
      ))}
      {more > 0 && (
        <p className="welcome-more" style={enter(120 + 40 * shown.length)}>
          {more} more in the explorer
        </p>
      )}
    </section>
  );
}

/** What the Strategy workspace shows with no environment open. */
export function WelcomeScreen(props: WelcomeScreenProps) {
  return (
    <div className="welcome" role="region" aria-label="Welcome">
      <img className="welcome-wordmark" src={wordmarkUrl} alt="VELMAR" />
      <p className="welcome-lede">
        Build a strategy, test it on verified data and remove one part at a time to see what each part really contributes.
      </p>
      <div className="welcome-columns">
        <StartActions />
        <EnvironmentList {...props} />
      </div>
    </div>
  );
}
